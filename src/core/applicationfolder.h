// The application's own per-user folder ("Quillet Creator" in the user's
// documents folder) and the shipped data it is seeded from.
#pragma once

#include <QString>

namespace quillet {

// The shipped data folder: <folder of the program>/../share/quillet-creator.
// The build puts its copy of the data there too (build/bin and
// build/share/quillet-creator), so a build run from the checkout and an
// installed or unpacked package find their data the same way.
QString ShippedDataDirectory(const QString& programFolder);

struct ShippedData {
    QString directory; // where the data is, or was looked for
    QString problem;   // empty when the data is there; else a sentence for the user
    bool found() const { return problem.isEmpty(); }
};

// Looks for the shipped data beside the program in programFolder: the folder
// must hold the sample tests ("samples") and the help pages ("help").
ShippedData FindShippedData(const QString& programFolder);

// The application's own folder for this user.
QString ApplicationFolderPath();

// Creates the folder when it does not exist yet and copies the shipped sample
// tests and the default web-page template into it. Files already there are
// never replaced; a folder that exists is left as it is. Returns an empty
// text, or a sentence naming the folder or file that could not be made and why.
QString PrepareApplicationFolder(const QString& folder, const QString& dataDirectory);

} // namespace quillet
