/*
 * Fills, loads and stores the program settings by walking one table, in which each entry ties a
 * stored key to a field of ProgramSettings through a member pointer. Loading puts the defaults in
 * first and then overwrites them in table order; a first use or an unreadable required flag ends
 * it early and writes the fields back. PeekSettings runs the same load with the writes dropped.
 * The text sizes at the end supply both the bounds of a stored size and the steps between sizes.
 */
#include "core/settings.h"

#include "platform/settingsstore.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

using Kind = SettingDeclaration::Kind;

SettingDeclaration text(const QString& key, QString ProgramSettings::*field, const QString& value) {
    return {key, Kind::Text, field, nullptr, value, false};
}

// The default text stays empty because SetDefaultSettings takes the folder from its argument.
SettingDeclaration folder(const QString& key, QString ProgramSettings::*field) {
    return {key, Kind::ApplicationFolder, field, nullptr, {}, false};
}

SettingDeclaration flag(const QString& key, bool ProgramSettings::*field, bool value) {
    return {key, Kind::Flag, nullptr, field, {}, value};
}

// Marked optional, the flag keeps its default in LoadSettings when its value is missing or
// unreadable, where a plain flag would end the load.
SettingDeclaration laterFlag(const QString& key, bool ProgramSettings::*field, bool value) {
    SettingDeclaration declaration = flag(key, field, value);
    declaration.optionalKey = true;
    return declaration;
}

SettingDeclaration number(const QString& key, int ProgramSettings::*field, int value, int lowest,
                          int highest) {
    SettingDeclaration declaration{key, Kind::Number, nullptr, nullptr, {}, false};
    declaration.number = field;
    declaration.defaultNumber = value;
    declaration.lowest = lowest;
    declaration.highest = highest;
    declaration.optionalKey = true;
    return declaration;
}

// An entry sets just the member pointer that fits its kind and leaves the others null, so the kind
// must be checked before a field is reached. The default case serves the three kinds that hold
// text.
QString storedText(const ProgramSettings& settings, const SettingDeclaration& setting) {
    switch (setting.kind) {
    case Kind::Flag:
        return FlagText(settings.*setting.flag);
    case Kind::Number:
        return QString::number(settings.*setting.number);
    default:
        return settings.*setting.text;
    }
}

} // namespace

// The order matters to LoadSettings: an unreadable NamePersist leaves the four entries before it
// loaded and the later ones unread. A new flag should therefore be a laterFlag, or a store written
// before it existed would end the load at that entry.
const QList<SettingDeclaration>& SettingsTable() {
    static const QList<SettingDeclaration> table = {
        folder(SettingsKey::DefaultDirectory, &ProgramSettings::DefaultDirectory),
        text(SettingsKey::QuestionPrefix, &ProgramSettings::QuestionPrefix, QStringLiteral("Q.")),
        text(SettingsKey::QuestionSuffix, &ProgramSettings::QuestionSuffix, QStringLiteral(" ")),
        text(SettingsKey::DefaultEditor, &ProgramSettings::DefaultEditor, DesktopOpener),
        flag(SettingsKey::NamePersist, &ProgramSettings::NamePersist, true),
        {SettingsKey::AdministratorName,
         Kind::NoDefault,
         &ProgramSettings::AdministratorName,
         nullptr,
         {},
         false},
        flag(SettingsKey::CarriageReturn, &ProgramSettings::CarriageReturn, false),
        text(SettingsKey::DefaultHTMLTemplate, &ProgramSettings::DefaultHTMLTemplate,
             QStringLiteral("HTML Template.qvm")),
        text(SettingsKey::DefaultBrowser, &ProgramSettings::DefaultBrowser, DesktopOpener),
        text(SettingsKey::DefaultEmail, &ProgramSettings::DefaultEmail, DefaultEmailAddress),
        text(SettingsKey::DefaultNextPage, &ProgramSettings::DefaultNextPage, DefaultNextPageAddress),
        text(SettingsKey::DefaultResultsUrl, &ProgramSettings::DefaultResultsUrl, QString()),
        folder(SettingsKey::HtmlDirectory, &ProgramSettings::HtmlDirectory),
        folder(SettingsKey::HtmlTemplateDirectory, &ProgramSettings::HtmlTemplateDirectory),
        laterFlag(SettingsKey::ClientMode, &ProgramSettings::ClientMode, false),
        number(SettingsKey::SessionTextSize, &ProgramSettings::SessionTextSize, 100,
               SessionTextSizes().front(), SessionTextSizes().back()),
        laterFlag(SettingsKey::NumberKeysHintShown, &ProgramSettings::NumberKeysHintShown, false),
    };
    return table;
}

ProgramSettings DefaultProgramSettings(const QString& applicationFolder) {
    ProgramSettings settings;
    SetDefaultSettings(settings, applicationFolder);
    return settings;
}

void SetDefaultSettings(ProgramSettings& settings, const QString& applicationFolder) {
    for (const SettingDeclaration& setting : SettingsTable()) {
        switch (setting.kind) {
        case Kind::Text:
            settings.*setting.text = setting.defaultText;
            break;
        case Kind::ApplicationFolder:
            settings.*setting.text = applicationFolder;
            break;
        case Kind::Flag:
            settings.*setting.flag = setting.defaultFlag;
            break;
        case Kind::Number:
            settings.*setting.number = setting.defaultNumber;
            break;
        // The field keeps what the caller had in it, so resetting the settings does not erase the
        // administrator's name.
        case Kind::NoDefault:
            break;
        }
    }
}

// ParseFlag reads both words back, so a saved flag survives the round trip.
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
        // Any finite number but zero is true: "-1" and "0.5" give true, "0" and "0.0" give false.
        return number != 0.0;
    }
    // An empty text ends here as well, which is how LoadSettings notices a missing flag key.
    return std::nullopt;
}

void LoadSettings(ProgramSettings& settings, SettingsStore& store, const QString& applicationFolder) {
    // The defaults must come first: each early return below leaves the settings not yet read as
    // they are set here.
    SetDefaultSettings(settings, applicationFolder);
    // Only a missing key is a first use: an empty folder typed by the user
    // must not cost the other thirteen settings.
    if (!store.read(SettingsKey::DefaultDirectory)) {
        // Writing the whole table also creates the defaultdirectory key, so the next load no
        // longer counts as a first use.
        SaveSettings(settings, store);
        return;
    }
    for (const SettingDeclaration& setting : SettingsTable()) {
        // From here on a missing key and a stored empty text are the same: either one leaves a
        // text field empty, not at its default.
        const QString stored = store.read(setting.key).value_or(QString());
        if (setting.kind == Kind::Flag) {
            const std::optional<bool> value = ParseFlag(stored);
            if (!value && setting.optionalKey) {
                continue; // its default
            }
            if (!value) {
                // Reading stops here: what was read stays, the rest keeps its
                // default, and that mixture is written back.
                SaveSettings(settings, store);
                return;
            }
            settings.*setting.flag = *value;
        } else if (setting.kind == Kind::Number) {
            // A size edited out of bounds by hand is the default, and costs
            // nothing else.
            settings.*setting.number =
                ParseNumber(stored, setting.lowest, setting.highest).value_or(setting.defaultNumber);
        } else {
            settings.*setting.text = stored;
        }
    }
}

ProgramSettings PeekSettings(SettingsStore& store, const QString& applicationFolder) {
    // Reads go to the real store; the write-back of a first use or a broken
    // flag goes nowhere.
    class ReadOnlyStore : public SettingsStore {
    public:
        explicit ReadOnlyStore(SettingsStore& inner) : inner(inner) {}
        std::optional<QString> read(const QString& key) override { return inner.read(key); }
        // LoadSettings can take its write-back paths unchanged, since what it writes is dropped
        // here.
        void write(const QString&, const QString&) override {}

    private:
        SettingsStore& inner;
    } readOnly(store);
    // The struct is fresh, so AdministratorName is empty unless the store holds one.
    ProgramSettings settings;
    LoadSettings(settings, readOnly, applicationFolder);
    return settings;
}

// Settings still at their defaults are written too, so a later load finds a readable value for
// each flag.
void SaveSettings(const ProgramSettings& settings, SettingsStore& store) {
    for (const SettingDeclaration& setting : SettingsTable()) {
        store.write(setting.key, storedText(settings, setting));
    }
}

// Leaves the other stored keys alone; a key that is not in the table writes nothing.
void SaveSetting(const ProgramSettings& settings, SettingsStore& store, const QString& key) {
    for (const SettingDeclaration& setting : SettingsTable()) {
        if (setting.key == key) {
            store.write(setting.key, storedText(settings, setting));
            return;
        }
    }
}

// Both bounds are allowed: for the session text size 80 and 200 pass, 79 and 201 do not. Text that
// is not wholly a number, such as "110%" or "110.5", gives nothing, as does a number too large for
// int.
std::optional<int> ParseNumber(const QString& text, int lowest, int highest) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// The list must stay in ascending order: SettingsTable takes its first and last entries as the
// bounds of a stored size, and NextSessionTextSize stops at the first match.
const QList<int>& SessionTextSizes() {
    static const QList<int> sizes = {80, 90, 100, 110, 125, 150, 175, 200};
    return sizes;
}

// The current size need not be in the list: from 105, up gives 110 and down gives 100. A direction
// of 0 counts as down.
int NextSessionTextSize(int current, int direction) {
    const QList<int>& sizes = SessionTextSizes();
    if (direction > 0) {
        for (int size : sizes) {
            if (size > current) {
                return size;
            }
        }
        return current;
    }
    // Walking from the largest size down makes the first smaller one the nearest: 125 gives 110,
    // not 80.
    for (auto it = sizes.crbegin(); it != sizes.crend(); ++it) {
        if (*it < current) {
            return *it;
        }
    }
    return current;
}

} // namespace quillet
