// The program settings: per-user preferences kept in the settings store under
// the application "Quillet Creator", section "Settings", one text per key.
//
// Every setting is declared once, in SettingsTable(): its key, its kind, its
// default and the field it fills. The defaults, loading, peeking and saving
// all walk that table.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillet {

class SettingsStore;

struct ProgramSettings {
    QString QuestionPrefix;
    QString QuestionSuffix;
    QString DefaultEditor;
    QString DefaultDirectory;
    bool NamePersist = true;
    QString AdministratorName;
    bool CarriageReturn = false;
    QString DefaultHTMLTemplate;
    QString DefaultBrowser;
    QString DefaultEmail;
    QString DefaultNextPage;
    QString DefaultResultsUrl;
    QString HtmlDirectory;
    QString HtmlTemplateDirectory;
    // A session is handed to a client: it fills the screen, and the
    // administrator's controls wait until the test is completed and the
    // administrator takes over.
    bool ClientMode = false;
    // The text size of the session's question and answers, in percent of
    // the designed size.
    int SessionTextSize = 100;
    // The session has once said that number keys pick the answers.
    bool NumberKeysHintShown = false;
};

// The stored keys.
namespace SettingsKey {
inline const QString QuestionPrefix = QStringLiteral("globaloptionQuestionPrefix");
inline const QString QuestionSuffix = QStringLiteral("globaloptionQuestionSuffix");
inline const QString DefaultEditor = QStringLiteral("defaulteditor");
inline const QString DefaultDirectory = QStringLiteral("defaultdirectory");
inline const QString NamePersist = QStringLiteral("NamePersist");
inline const QString AdministratorName = QStringLiteral("AdministratorName");
inline const QString CarriageReturn = QStringLiteral("CarriageReturn");
inline const QString DefaultHTMLTemplate = QStringLiteral("defaultHTMLTemplate");
inline const QString DefaultBrowser = QStringLiteral("defaultBrowser");
inline const QString DefaultEmail = QStringLiteral("defaultEmail");
inline const QString DefaultNextPage = QStringLiteral("defaultNextPage");
inline const QString DefaultResultsUrl = QStringLiteral("defaultResultsUrl");
inline const QString HtmlDirectory = QStringLiteral("dirhtml");
inline const QString HtmlTemplateDirectory = QStringLiteral("dirtemphtml");
inline const QString ClientMode = QStringLiteral("ClientMode");
inline const QString SessionTextSize = QStringLiteral("sessionTextSize");
inline const QString NumberKeysHintShown = QStringLiteral("numberKeysHintShown");
} // namespace SettingsKey

// The default e-mail address and next-page address of generated web pages.
inline const QString DefaultEmailAddress = QStringLiteral("administrator@example.org");
inline const QString DefaultNextPageAddress = QStringLiteral("https://www.example.org/");
// The program that opens reports and web addresses: the desktop's opener.
inline const QString DesktopOpener = QStringLiteral("xdg-open");

// One setting: where it is stored, what it holds and what it starts as.
struct SettingDeclaration {
    enum class Kind {
        Text,              // a text, its default below
        Flag,              // True or False, its default below
        ApplicationFolder, // a folder, by default the application's own folder
        NoDefault,         // a text that the defaults leave as it is
        Number,            // a whole number within its bounds, its default below
    };
    QString key;
    Kind kind = Kind::Text;
    QString ProgramSettings::*text = nullptr; // the field of a text or folder
    bool ProgramSettings::*flag = nullptr;    // the field of a flag
    QString defaultText;
    bool defaultFlag = false;
    int ProgramSettings::*number = nullptr; // the field of a number
    int defaultNumber = 0;
    int lowest = 0;
    int highest = 0;
    // A key added after the first thirteen: missing or unreadable in a store
    // written before it, it is its default, and nothing is written back.
    bool optionalKey = false;
};

// Every setting, in the order LoadSettings reads them.
const QList<SettingDeclaration>& SettingsTable();

// The settings as SetDefaultSettings leaves fresh fields.
ProgramSettings DefaultProgramSettings(const QString& applicationFolder = {});

// Puts the defaults into every field except AdministratorName.
// applicationFolder is the application's own folder (the default test folder).
void SetDefaultSettings(ProgramSettings& settings, const QString& applicationFolder);

// Loads the settings: the defaults, then the stored values. First use (no
// defaultdirectory key at all), or a flag key that is missing or holds no
// boolean, writes the fields back. A stored empty defaultdirectory is read as
// it is: it is no first use and erases nothing.
void LoadSettings(ProgramSettings& settings, SettingsStore& store, const QString& applicationFolder);

// The settings as LoadSettings gives them, without writing anything back:
// for tools that must leave the user's store as it is.
ProgramSettings PeekSettings(SettingsStore& store, const QString& applicationFolder);

// Writes every key of the table, flags as True or False.
void SaveSettings(const ProgramSettings& settings, SettingsStore& store);

// Writes the one setting stored under key from its field (a window that
// remembers a choice at once, such as the session's text size).
void SaveSetting(const ProgramSettings& settings, SettingsStore& store, const QString& key);

// The session's text sizes in percent, smallest first; 100 is the design.
const QList<int>& SessionTextSizes();
// The first size above (direction > 0) or below (direction < 0) current;
// current itself beyond either end.
int NextSessionTextSize(int current, int direction);

// A flag as stored.
QString FlagText(bool value);
// A stored number: a whole number within [lowest, highest], else empty.
std::optional<int> ParseNumber(const QString& text, int lowest, int highest);
// A stored flag: True or False in any case, or a number (0 is false).
// Empty when the text is neither.
std::optional<bool> ParseFlag(const QString& text);

} // namespace quillet
