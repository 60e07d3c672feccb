// The options of quillet-creator in one table, which the program's parser,
// its --help and its manual page all read: adding an option is adding one
// entry (and its handling in main.cpp).
#pragma once

#include "core/manpage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillet {

enum class ProgramAction {
    Help,       // print the usage
    Version,    // print the version
    CheckStart, // start, show the main menu, say what it lists and quit
};

struct ProgramOption {
    QStringList names; // "--help", "-h"
    QString text;
    ProgramAction action;
};

const QList<ProgramOption>& ProgramOptions();

// The action of a command line that is one option alone; nothing when the
// command line names a test (or is empty). Anything but a lone option names
// a test, as a path with spaces arrives in several arguments.
std::optional<ProgramAction> ProgramActionFor(const QStringList& arguments);

// The --help text.
QString ProgramUsage();

// What --version prints: "Quillet Creator 1.0.0".
QString ProgramVersionText();

// The manual page quillet-creator(1).
ManPage ProgramManPage();

} // namespace quillet
