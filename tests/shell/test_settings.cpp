/*
 * Checks how the program's settings travel between a key and value store and the ProgramSettings
 * struct, and what happens when stored values are missing or unreadable. Most cases fill an
 * in-memory store, call LoadSettings and then look at two things: the resulting fields, and
 * whether anything was written back. To compare everything at once, a loaded struct is turned back
 * into a map of texts and held against one of two complete stores, one of defaults and one of
 * custom values. Other cases try the folder helpers on temporary directories and class lookups on
 * a scripted platform. The last one goes through a real settings file, with the configuration
 * folder redirected first.
 */
#include "core/registryandoffice.h"
#include "core/report.h"
#include "core/settings.h"
#include "platform/folders.h"
#include "platform/settingsstore.h"
#include "support/scriptedplatform.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace quillet;

namespace {

// Passed to LoadSettings as the default folder. In a store of defaults it appears three times,
// under defaultdirectory, dirhtml and dirtemphtml.
const QString appFolder = QStringLiteral("/home/u/Documents/Quillet Creator");

// The store as written on first use.
QMap<QString, QString> defaultStore() {
    // A new setting needs an entry here, in customStore and in fieldsOf, and the cases that expect
    // 17 keys or writes have to be raised with it.
    return {
        {"globaloptionQuestionPrefix", "Q."},
        {"globaloptionQuestionSuffix", " "},
        {"defaulteditor", "xdg-open"},
        {"defaultdirectory", appFolder},
        {"NamePersist", "True"},
        {"AdministratorName", ""},
        {"CarriageReturn", "False"},
        {"defaultHTMLTemplate", "HTML Template.qvm"},
        {"defaultBrowser", "xdg-open"},
        {"defaultEmail", DefaultEmailAddress},
        {"defaultNextPage", DefaultNextPageAddress},
        {"defaultResultsUrl", ""},
        {"dirhtml", appFolder},
        {"dirtemphtml", appFolder},
        {"ClientMode", "False"},
        {"sessionTextSize", "100"},
        {"numberKeysHintShown", "False"},
    };
}

// A complete store with values that differ from every default.
QMap<QString, QString> customStore() {
    return {
        {"globaloptionQuestionPrefix", "Item "},
        {"globaloptionQuestionSuffix", ": "},
        {"defaulteditor", "kate --new"},
        {"defaultdirectory", "/srv/tests"},
        {"NamePersist", "False"},
        {"AdministratorName", "Dr. Ames"},
        {"CarriageReturn", "True"},
        {"defaultHTMLTemplate", "Plain.qvm"},
        {"defaultBrowser", "firefox"},
        {"defaultEmail", "ames@example.com"},
        {"defaultNextPage", "https://example.com/next"},
        {"defaultResultsUrl", "http://127.0.0.1:8080/results"},
        {"dirhtml", "/srv/html"},
        {"dirtemphtml", "/srv/templates"},
        {"ClientMode", "True"},
        {"sessionTextSize", "150"},
        {"numberKeysHintShown", "True"},
    };
}

// Gives a struct the same form as a store, so that one comparison covers every setting. Flags go
// through FlagText and come out as True or False, however they were spelled when read.
QMap<QString, QString> fieldsOf(const ProgramSettings& s) {
    return {
        {"globaloptionQuestionPrefix", s.QuestionPrefix},
        {"globaloptionQuestionSuffix", s.QuestionSuffix},
        {"defaulteditor", s.DefaultEditor},
        {"defaultdirectory", s.DefaultDirectory},
        {"NamePersist", FlagText(s.NamePersist)},
        {"AdministratorName", s.AdministratorName},
        {"CarriageReturn", FlagText(s.CarriageReturn)},
        {"defaultHTMLTemplate", s.DefaultHTMLTemplate},
        {"defaultBrowser", s.DefaultBrowser},
        {"defaultEmail", s.DefaultEmail},
        {"defaultNextPage", s.DefaultNextPage},
        {"defaultResultsUrl", s.DefaultResultsUrl},
        {"dirhtml", s.HtmlDirectory},
        {"dirtemphtml", s.HtmlTemplateDirectory},
        {"ClientMode", FlagText(s.ClientMode)},
        {"sessionTextSize", QString::number(s.SessionTextSize)},
        {"numberKeysHintShown", FlagText(s.NumberKeysHintShown)},
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot it is named after. Each case builds its own store and settings,
// so none depends on what an earlier one left behind.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstUseWritesDefaults();
    void storedValuesAreRead();
    void missingTextKeyReadsEmpty();
    void missingFlagRewritesMixture();
    void badSecondFlagKeepsEarlierValues();
    void flagTexts_data();
    void flagTexts();
    void setDefaultsLeavesAdministratorName();
    void emptyStoredFolderIsNoFirstUse();
    void tableDeclaresEveryKeyOnce();
    void storeWrittenBeforeTheLaterKeys_data();
    void storeWrittenBeforeTheLaterKeys();
    void sessionTextSizes_data();
    void sessionTextSizes();
    void saveSettingWritesOneKey();
    void reportFormatStartsFromTheDefaults();
    void makeFolderPathCreatesEveryLevel();
    void canEnterFolder();
    void makeDirectory();
    void classesRootValueExists();
    void qtStoreRoundTrip();
};

void TestSettings::firstUseWritesDefaults() {
    // An empty store has no defaultdirectory key, and that missing key is what marks a first use.
    MemorySettingsStore store;
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    QCOMPARE(store.values, defaultStore());
    QCOMPARE(store.writes.size(), 17); // all at once, each key once
    QCOMPARE(fieldsOf(settings), defaultStore());
}

void TestSettings::storedValuesAreRead() {
    MemorySettingsStore store;
    store.values = customStore();
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    QCOMPARE(fieldsOf(settings), customStore());
    // A complete and readable store must be left alone; loading writes only on first use or after
    // one of the early flags fails.
    QVERIFY(store.writes.isEmpty());
}

void TestSettings::missingTextKeyReadsEmpty() {
    MemorySettingsStore store;
    store.values = customStore();
    store.values.remove("defaultBrowser");
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    // A missing text key is no failure: the field becomes empty instead of taking its default,
    // xdg-open. The email address, which is read after the browser, shows that loading simply went
    // on.
    QCOMPARE(settings.DefaultBrowser, QString());
    QCOMPARE(settings.DefaultEmail, QString("ames@example.com"));
    QVERIFY(store.writes.isEmpty());
}

void TestSettings::missingFlagRewritesMixture() {
    MemorySettingsStore store;
    store.values = customStore();
    store.values.remove("NamePersist");
    ProgramSettings settings;
    // A marker to tell three sources apart: the stored name is Dr. Ames and the default store has
    // an empty one. Since the name is read after NamePersist, the stored value is never reached,
    // and setting the defaults does not touch the field.
    settings.AdministratorName = "Before";
    LoadSettings(settings, store, appFolder);

    // Read before the failure: folder, prefix, suffix, editor. From NamePersist
    // on: the defaults, and AdministratorName as it was.
    QMap<QString, QString> expected = defaultStore();
    for (const char* key :
         {"defaultdirectory", "globaloptionQuestionPrefix", "globaloptionQuestionSuffix", "defaulteditor"}) {
        expected[key] = customStore()[key];
    }
    expected["AdministratorName"] = "Before";
    QCOMPARE(fieldsOf(settings), expected);
    // The mixture also replaces what was stored: defaultBrowser goes from firefox to xdg-open and
    // the stored Dr. Ames becomes Before. All 17 keys are written, including those whose value did
    // not change.
    QCOMPARE(store.values, expected);
    QCOMPARE(store.writes.size(), 17);
}

void TestSettings::badSecondFlagKeepsEarlierValues() {
    MemorySettingsStore store;
    store.values = customStore();
    // This word does not read as a flag. CarriageReturn comes after NamePersist and
    // AdministratorName in reading order, so those two keep their stored values, while it and
    // everything after it, such as the browser, fall back to defaults.
    store.values["CarriageReturn"] = "yes";
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    QCOMPARE(settings.NamePersist, false);
    QCOMPARE(settings.AdministratorName, QString("Dr. Ames"));
    QCOMPARE(settings.CarriageReturn, false);
    QCOMPARE(settings.DefaultBrowser, QString("xdg-open"));
    QCOMPARE(store.values["CarriageReturn"], QString("False"));
    QCOMPARE(store.values["defaultBrowser"], QString("xdg-open"));
}

void TestSettings::flagTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: not a boolean
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("capitals") << "FALSE" << 0;
    QTest::newRow("mixed case") << "fAlSe" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("one") << "1" << 1;
    // A number counts as true unless it is zero, so -1 and 0.5 give true and 0.0 gives false.
    QTest::newRow("negative") << "-1" << 1;
    QTest::newRow("fraction") << "0.5" << 1;
    QTest::newRow("zero with fraction") << "0.0" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "yes" << -1;
    QTest::newRow("nan") << "nan" << -1;
    QTest::newRow("inf") << "inf" << -1;
}

void TestSettings::flagTexts() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> flag = ParseFlag(text);
    // Folds the three outcomes into one int: no value gives -1, false gives 0 and true gives 1.
    QCOMPARE(flag ? int(*flag) : -1, expected);

    // The same through LoadSettings: a failure resets NamePersist to its default.
    MemorySettingsStore store;
    store.values = customStore();
    store.values["NamePersist"] = text;
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    // NamePersist defaults to true, so a failed read and a stored True look alike in this field.
    // The next check tells them apart, because only the failure writes to the store.
    QCOMPARE(settings.NamePersist, expected == -1 ? true : expected == 1);
    QCOMPARE(store.writes.isEmpty(), expected != -1);
}

void TestSettings::setDefaultsLeavesAdministratorName() {
    ProgramSettings settings;
    settings.AdministratorName = "Dr. Ames";
    settings.QuestionPrefix = "x";
    SetDefaultSettings(settings, appFolder);
    // The name is the one field that setting defaults leaves as it was. After a failed flag,
    // LoadSettings therefore keeps whatever name the struct held.
    QCOMPARE(settings.AdministratorName, QString("Dr. Ames"));
    QCOMPARE(settings.QuestionPrefix, QString("Q."));
}

// Only a missing key is a first use: an empty folder typed into Options
// once must not erase the administrator, the editor and the rest.
void TestSettings::emptyStoredFolderIsNoFirstUse() {
    MemorySettingsStore store;
    store.values = customStore();
    store.values["defaultdirectory"] = "";
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    QMap<QString, QString> expected = customStore();
    expected["defaultdirectory"] = "";
    QCOMPARE(fieldsOf(settings), expected);
    QVERIFY(store.writes.isEmpty());
}

void TestSettings::tableDeclaresEveryKeyOnce() {
    QStringList keys;
    for (const SettingDeclaration& setting : SettingsTable()) {
        keys.append(setting.key);
        // The flag pointer is set exactly when the kind is Flag, so code that goes by the kind can
        // count on the pointer being there.
        QVERIFY2((setting.flag != nullptr) == (setting.kind == SettingDeclaration::Kind::Flag),
                 qPrintable(setting.key));
    }
    // In the order LoadSettings reads them.
    QCOMPARE(keys,
             QStringList({"defaultdirectory", "globaloptionQuestionPrefix", "globaloptionQuestionSuffix",
                          "defaulteditor", "NamePersist", "AdministratorName", "CarriageReturn",
                          "defaultHTMLTemplate", "defaultBrowser", "defaultEmail", "defaultNextPage",
                          "defaultResultsUrl", "dirhtml", "dirtemphtml", "ClientMode", "sessionTextSize",
                          "numberKeysHintShown"}));
    QCOMPARE(fieldsOf(DefaultProgramSettings(appFolder)), defaultStore());
}

// The keys added after the first thirteen: a store without them, or with a
// value that does not read, gives their defaults and is not written back.
void TestSettings::storeWrittenBeforeTheLaterKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // "<none>": the key is missing
    QTest::addColumn<QString>("expected");
    QTest::newRow("client mode missing") << "ClientMode"
                                         << "<none>"
                                         << "False";
    // Unlike NamePersist or CarriageReturn, an unreadable ClientMode resets only itself; the
    // settings around it keep their stored values.
    QTest::newRow("client mode unreadable") << "ClientMode"
                                            << "maybe"
                                            << "False";
    QTest::newRow("client mode on") << "ClientMode"
                                    << "true"
                                    << "True";
    QTest::newRow("text size missing") << "sessionTextSize"
                                       << "<none>"
                                       << "100";
    QTest::newRow("text size 175") << "sessionTextSize"
                                   << "175"
                                   << "175";
    // A size outside the range is replaced by the default and not moved to the nearest limit: 40
    // gives 100 rather than 80, and 999 gives 100 rather than 200.
    QTest::newRow("text size below the smallest") << "sessionTextSize"
                                                  << "40"
                                                  << "100";
    QTest::newRow("text size above the largest") << "sessionTextSize"
                                                 << "999"
                                                 << "100";
    QTest::newRow("text size not a number") << "sessionTextSize"
                                            << "large"
                                            << "100";
    QTest::newRow("hint missing") << "numberKeysHintShown"
                                  << "<none>"
                                  << "False";
}

void TestSettings::storeWrittenBeforeTheLaterKeys() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    MemorySettingsStore store;
    store.values = customStore();
    if (stored == QLatin1String("<none>")) {
        store.values.remove(key);
    } else {
        store.values[key] = stored;
    }
    ProgramSettings settings;
    LoadSettings(settings, store, appFolder);
    // Only the key under test may differ; the other sixteen must still hold the custom values,
    // which shows that the fallback did not spread.
    QMap<QString, QString> wanted = customStore();
    wanted[key] = expected;
    QCOMPARE(fieldsOf(settings), wanted);
    QVERIFY(store.writes.isEmpty());
}

void TestSettings::sessionTextSizes_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expected");
    QTest::newRow("designed, larger") << 100 << 1 << 110;
    QTest::newRow("designed, smaller") << 100 << -1 << 90;
    // At either end of the range the size stays put; it neither wraps round nor leaves the range.
    QTest::newRow("largest stays") << 200 << 1 << 200;
    QTest::newRow("smallest stays") << 80 << -1 << 80;
    // 130 is not one of the steps. Going up takes the next step above it, 150, and going down the
    // next below, 125. Rounding to 125 first would wrongly give 110 on the way down.
    QTest::newRow("between two, larger") << 130 << 1 << 150;
    QTest::newRow("between two, smaller") << 130 << -1 << 125;
}

void TestSettings::sessionTextSizes() {
    QFETCH(int, current);
    QFETCH(int, direction);
    QFETCH(int, expected);
    QCOMPARE(NextSessionTextSize(current, direction), expected);
}

void TestSettings::saveSettingWritesOneKey() {
    MemorySettingsStore store;
    ProgramSettings settings = DefaultProgramSettings(appFolder);
    settings.SessionTextSize = 125;
    // Both fields are changed before the first save, so a store that then holds nothing but
    // sessionTextSize proves that the other change was not written along with it.
    settings.ClientMode = true;
    SaveSetting(settings, store, SettingsKey::SessionTextSize);
    QCOMPARE(store.values, (QMap<QString, QString>{{"sessionTextSize", "125"}}));
    SaveSetting(settings, store, SettingsKey::ClientMode);
    QCOMPARE(store.values.value("ClientMode"), QString("True"));
    QCOMPARE(store.writes.size(), 2);
}

void TestSettings::reportFormatStartsFromTheDefaults() {
    const ReportFormat format;
    // No folder is passed, as the three values compared here do not depend on one. They are set in
    // two places, and this keeps a report made without settings in step with the program's
    // defaults.
    const ProgramSettings defaults = DefaultProgramSettings();
    QCOMPARE(format.QuestionPrefix, defaults.QuestionPrefix);
    QCOMPARE(format.QuestionSuffix, defaults.QuestionSuffix);
    QCOMPARE(format.CarriageReturn, defaults.CarriageReturn);
}

void TestSettings::makeFolderPathCreatesEveryLevel() {
    QTemporaryDir dir;
    const QString deep = dir.filePath("one/two/three");
    // An empty string means success; otherwise the result is the text of the error. A folder that
    // already exists counts as success too.
    QCOMPARE(MakeFolderPath(deep), QString());
    QVERIFY(QFileInfo(deep).isDir());
    QCOMPARE(MakeFolderPath(deep), QString()); // already there
    QFile file(dir.filePath("plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file stands where a parent folder is needed, so nothing can be created below it and
    // the system's wording for ENOTDIR comes back.
    QCOMPARE(MakeFolderPath(dir.filePath("plain/below")), QString("Not a directory"));
    QCOMPARE(WorkingFolderState(deep), FolderState::Exists);
    QCOMPARE(WorkingFolderState(dir.filePath("plain")), FolderState::NotFolder);
    QCOMPARE(WorkingFolderState(dir.filePath("missing")), FolderState::Missing);
    // A path of nothing but spaces counts as empty, not as a missing folder.
    QCOMPARE(WorkingFolderState(" "), FolderState::Empty);
}

void TestSettings::canEnterFolder() {
    QTemporaryDir dir;
    QVERIFY(!CanEnterFolder(dir.path() + "/missing"));
    QFile file(dir.filePath("plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path exists, but being there is not enough: it has to be a folder.
    QVERIFY(!CanEnterFolder(dir.filePath("plain")));
    QVERIFY(!CanEnterFolder(QString()));
    QVERIFY(CanEnterFolder(dir.path()));
}

void TestSettings::makeDirectory() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("Répertoire client"));
    QCOMPARE(TryMakeDirectory(folder), 0);
    QVERIFY(QFileInfo(folder).isDir());
    // The result is 0 or an errno value. In contrast to MakeFolderPath, an existing folder is an
    // error here, and missing parents are not created, which gives ENOENT in the next check.
    QCOMPARE(TryMakeDirectory(folder), EEXIST);
    QCOMPARE(TryMakeDirectory(dir.filePath("no/such/parent")), ENOENT);
}

void TestSettings::classesRootValueExists() {
    ScriptedPlatform platform;
    platform.classesRoot.insert("Excel.Sheet\\CurVer", "Excel.Sheet.8");
    platform.classesRoot.insert("Word.Document\\CurVer", "");
    QVERIFY(ClassesRootValueExists(platform, "Excel.Sheet\\CurVer", ""));
    QCOMPARE(ReadClassesRootValue(platform, "Excel.Sheet\\CurVer", ""), QString("Excel.Sheet.8"));
    // The key is present but its value is empty, and that counts as not existing, just like a key
    // that was never there.
    QVERIFY(!ClassesRootValueExists(platform, "Word.Document\\CurVer", ""));
    QVERIFY(!ClassesRootValueExists(platform, "Nothing\\CurVer", ""));
    QVERIFY(platform.messages.isEmpty());
}

void TestSettings::qtStoreRoundTrip() {
    QTemporaryDir config;
    // Has to come before the first QtSettingsStore is built, because Qt takes the folder for its
    // settings files from this variable. Otherwise the test would work on the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    {
        // The inner block makes sure this store is destroyed before the file is examined;
        // QSettings writes pending changes at the latest when it is destroyed.
        QtSettingsStore store;
        ProgramSettings settings;
        LoadSettings(settings, store, appFolder);
        // Two values that an INI file can easily spoil: a comma outside quotes separates list
        // items, and a lone space is lost unless it is quoted.
        settings.AdministratorName = "Ann, the administrator";
        settings.QuestionSuffix = " ";
        SaveSettings(settings, store);
    }
    const QString file = config.path() + "/Quillet Creator/Quillet Creator.conf";
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    // Reads the file with plain QSettings, apart from the store class, to pin down the group name,
    // the number of keys and the flag spelling on disk.
    QSettings raw(file, QSettings::IniFormat);
    raw.beginGroup("Settings");
    QCOMPARE(raw.childKeys().size(), 17);
    QCOMPARE(raw.value("defaultdirectory").toString(), appFolder);
    QCOMPARE(raw.value("NamePersist").toString(), QString("True"));
    raw.endGroup();

    QtSettingsStore store;
    ProgramSettings back;
    // A different default folder is passed on purpose: if the folders still come back as
    // appFolder, they were read from the file and not filled in afresh.
    LoadSettings(back, store, "/elsewhere");
    QMap<QString, QString> expected = defaultStore();
    expected["AdministratorName"] = "Ann, the administrator";
    QCOMPARE(fieldsOf(back), expected);

    // A value edited by hand without quotes, commas and all, reads as written.
    {
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::Append));
        // Appends a second Settings group whose value takes the place of the earlier prefix.
        // QSettings on its own treats the unquoted comma as a list separator, but the text
        // expected from read keeps both the comma and the space.
        conf.write("\n[Settings]\nglobaloptionQuestionPrefix=Item, no\n");
    }
    QtSettingsStore edited;
    QCOMPARE(edited.read("globaloptionQuestionPrefix"), std::optional<QString>("Item, no"));
}

// Nothing here shows a window, so the main function without a GUI is enough and the cases run
// without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
