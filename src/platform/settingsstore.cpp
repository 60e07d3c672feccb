/*
 * Keeps text settings by key, in a QSettings file or in a map in memory. Both stores answer
 * nothing for a missing key, so a caller can tell it from stored empty text. The QSettings store
 * syncs before reading and after writing, to pick up other processes' changes and pass on its own.
 */
#include "platform/settingsstore.h"

#include <QSettings>

namespace quillet {

namespace {

const QString applicationName = QStringLiteral("Quillet Creator");
const QString section = QStringLiteral("Settings");

} // namespace

QtSettingsStore::QtSettingsStore()
    : settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, applicationName,
                                           applicationName)) {}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<QString> QtSettingsStore::read(const QString& key) {
    QSettings& settings = *this->settings;
    settings.sync();
    // The QSettings object outlives the call: a group left open would prefix the keys of the next
    // one.
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    settings.endGroup();
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A value edited by hand as "a, b" without quotes reads as a list.
    if (value.typeId() == QMetaType::QStringList) {
        // toString() gives empty text for a list of several items, hence the join; "a,b" also
        // comes back as "a, b".
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

void QtSettingsStore::write(const QString& key, const QString& value) {
    QSettings& settings = *this->settings;
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}

std::optional<QString> MemorySettingsStore::read(const QString& key) {
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void MemorySettingsStore::write(const QString& key, const QString& value) {
    values.insert(key, value);
    // A key written twice is listed twice, while the map keeps only its last value.
    writes.append(key);
}

} // namespace quillet
