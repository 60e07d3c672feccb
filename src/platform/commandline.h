// Splitting a program setting such as "kate -n" into program and arguments.
#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

struct CommandLine {
    QString program;
    QStringList arguments;
    bool isEmpty() const { return program.isEmpty(); }
};

// Splits `setting` the way a shell splits words (quotes and backslashes
// group), without expanding anything, then appends `argument` as one further
// argument. No shell ever runs the result.
CommandLine CommandWithArgument(const QString& setting, const QString& argument);

} // namespace quillet
