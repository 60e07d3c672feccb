#include "platform/settingsstore.h"

#include <QSettings>

namespace quillet {

namespace {

const QString applicationName = QStringLiteral("Quillet Creator");
const QString section = QStringLiteral("Settings");

QSettings& store() {
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, applicationName, applicationName);
    return settings;
}

} // namespace

std::optional<QString> QtSettingsStore::read(const QString& key) {
    QSettings& settings = store();
    settings.sync();
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    settings.endGroup();
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

void QtSettingsStore::write(const QString& key, const QString& value) {
    QSettings& settings = store();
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
    writes.append(key);
}

} // namespace quillet
