/*
 * Turns a program setting and one argument into a command for starting without a shell.
 */
#include "platform/commandline.h"

#include <QProcess>

namespace quillet {

CommandLine CommandWithArgument(const QString& setting, const QString& argument) {
    QStringList words = QProcess::splitCommand(setting);
    CommandLine command;
    if (words.isEmpty()) {
        // Empty or blank text has no words: the argument is dropped and isEmpty() holds.
        return command;
    }
    command.program = words.takeFirst();
    command.arguments = words;
    command.arguments.append(argument);
    return command;
}

} // namespace quillet
