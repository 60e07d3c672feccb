#include "platform/settingsstore.h"
#include "shell/settings.h"

#include <QTest>

using namespace quillet;

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstUseWritesDefaults();
};

void TestSettings::firstUseWritesDefaults() {
    MemorySettingsStore store;
    ProgramSettings settings;
    LoadSettings(settings, store, "/home/u/Documents/Quillet Creator");
    QCOMPARE(store.values.size(), 13);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
