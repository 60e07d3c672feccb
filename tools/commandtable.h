// The commands of quillet-tool in one table, which the tool's dispatch, its
// --help and its manual page all read: adding a command is adding one entry.
#pragma once

#include "core/manpage.h"

#include <QString>
#include <QStringList>

#include <span>

namespace quillet::tool {

struct ToolCommand {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args);
};

std::span<const ToolCommand> ToolCommands();

// The command of that name; nullptr when there is none.
const ToolCommand* FindToolCommand(const QString& name);

// The tool's own --help text: how it is called and the table of commands.
QString ToolUsage();

// What --version prints: "quillet-tool (Quillet Creator) 1.0.0".
QString ToolVersionText();

// What `quillet-tool COMMAND --help` prints.
QString CommandHelp(const ToolCommand& command);

// The manual page quillet-tool(1): the usage, and each command with its --help text.
ManPage ToolManPage();

} // namespace quillet::tool
