#include "core/settings.h"

#include "platform/settingsstore.h"

#include <cmath>

namespace quillet {

void SetDefaultSettings(ProgramSettings& settings, const QString& applicationFolder) {
    settings.QuestionPrefix = QStringLiteral("Q.");
    settings.QuestionSuffix = QStringLiteral(" ");
    settings.DefaultEditor = DesktopOpener;
    settings.DefaultDirectory = applicationFolder;
    settings.NamePersist = true;
    settings.CarriageReturn = false;
    settings.DefaultHTMLTemplate = QStringLiteral("HTML Template.qvm");
    settings.DefaultBrowser = DesktopOpener;
    settings.DefaultEmail = DefaultEmailAddress;
    settings.DefaultNextPage = DefaultNextPageAddress;
    settings.HtmlDirectory = applicationFolder;
    settings.HtmlTemplateDirectory = applicationFolder;
}

QString FlagText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> ParseFlag(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    // "nan" and "inf" are words, not numbers, in a stored flag.
    if (isNumber && std::isfinite(number)) {
        return number != 0.0;
    }
    return std::nullopt;
}

namespace {

// Reading stops at the first flag that is missing or holds no boolean.
struct FlagReadFailure {};

QString readText(SettingsStore& store, const QString& key) {
    return store.read(key).value_or(QString());
}

bool readFlag(SettingsStore& store, const QString& key) {
    const std::optional<bool> flag = ParseFlag(readText(store, key));
    if (!flag) {
        throw FlagReadFailure{};
    }
    return *flag;
}

} // namespace

void LoadSettings(ProgramSettings& settings, SettingsStore& store, const QString& applicationFolder) {
    SetDefaultSettings(settings, applicationFolder);
    if (readText(store, SettingsKey::DefaultDirectory).isEmpty()) {
        SaveSettings(settings, store);
        return;
    }
    try {
        settings.DefaultDirectory = readText(store, SettingsKey::DefaultDirectory);
        settings.QuestionPrefix = readText(store, SettingsKey::QuestionPrefix);
        settings.QuestionSuffix = readText(store, SettingsKey::QuestionSuffix);
        settings.DefaultEditor = readText(store, SettingsKey::DefaultEditor);
        settings.NamePersist = readFlag(store, SettingsKey::NamePersist);
        settings.AdministratorName = readText(store, SettingsKey::AdministratorName);
        settings.CarriageReturn = readFlag(store, SettingsKey::CarriageReturn);
        settings.DefaultHTMLTemplate = readText(store, SettingsKey::DefaultHTMLTemplate);
        settings.DefaultBrowser = readText(store, SettingsKey::DefaultBrowser);
        settings.DefaultEmail = readText(store, SettingsKey::DefaultEmail);
        settings.DefaultNextPage = readText(store, SettingsKey::DefaultNextPage);
        settings.HtmlDirectory = readText(store, SettingsKey::HtmlDirectory);
        settings.HtmlTemplateDirectory = readText(store, SettingsKey::HtmlTemplateDirectory);
    } catch (const FlagReadFailure&) {
        SaveSettings(settings, store);
    }
}

ProgramSettings PeekSettings(SettingsStore& store, const QString& applicationFolder) {
    // Reads go to the real store; the write-back of a first use or a broken
    // flag goes nowhere.
    class ReadOnlyStore : public SettingsStore {
    public:
        explicit ReadOnlyStore(SettingsStore& inner) : inner(inner) {}
        std::optional<QString> read(const QString& key) override { return inner.read(key); }
        void write(const QString&, const QString&) override {}

    private:
        SettingsStore& inner;
    } readOnly(store);
    ProgramSettings settings;
    LoadSettings(settings, readOnly, applicationFolder);
    return settings;
}

void SaveSettings(const ProgramSettings& settings, SettingsStore& store) {
    store.write(SettingsKey::QuestionPrefix, settings.QuestionPrefix);
    store.write(SettingsKey::QuestionSuffix, settings.QuestionSuffix);
    store.write(SettingsKey::DefaultEditor, settings.DefaultEditor);
    store.write(SettingsKey::DefaultDirectory, settings.DefaultDirectory);
    store.write(SettingsKey::NamePersist, FlagText(settings.NamePersist));
    store.write(SettingsKey::AdministratorName, settings.AdministratorName);
    store.write(SettingsKey::CarriageReturn, FlagText(settings.CarriageReturn));
    store.write(SettingsKey::DefaultHTMLTemplate, settings.DefaultHTMLTemplate);
    store.write(SettingsKey::DefaultBrowser, settings.DefaultBrowser);
    store.write(SettingsKey::DefaultEmail, settings.DefaultEmail);
    store.write(SettingsKey::DefaultNextPage, settings.DefaultNextPage);
    store.write(SettingsKey::HtmlDirectory, settings.HtmlDirectory);
    store.write(SettingsKey::HtmlTemplateDirectory, settings.HtmlTemplateDirectory);
}

} // namespace quillet
