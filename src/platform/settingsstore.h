// The per-user settings store: text values by key, below the application name
// and the section "Settings".
#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace quillet {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or nothing when the key is missing.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
};

// Qt's per-user native store: ~/.config/Quillet Creator/Quillet Creator.conf,
// group "Settings" (XDG_CONFIG_HOME is honoured).
class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore();
    ~QtSettingsStore() override;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;

private:
    std::unique_ptr<QSettings> settings;
};

// A store in memory, for tests and for tools that must not touch the user's.
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    QMap<QString, QString> values;
    QStringList writes; // keys in the order they were written
};

} // namespace quillet
