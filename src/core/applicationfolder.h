// The application's own per-user folder ("Quillet Creator" in the user's
// documents folder) and the shipped data it is seeded from.
#pragma once

#include <QString>

namespace quillet {

// The shipped data folder: <folder of the program>/../share/quillet-creator.
QString ShippedDataDirectory(const QString& programFolder);

// The application's own folder for this user.
QString ApplicationFolderPath();

// Creates the folder when it does not exist yet and copies the shipped sample
// tests and the default web-page template into it. Files already there are
// never replaced. Returns false when the folder cannot be created.
bool PrepareApplicationFolder(const QString& folder, const QString& dataDirectory);

} // namespace quillet
