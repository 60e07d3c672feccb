// The gradient's bands: their colours and rectangles for given arguments.
#include "core/graphics.h"

#include <QTest>

// Checks GradientBands as plain arithmetic, without painting: from the arguments, a width and a
// height it returns bands from the top down, each with a colour and a rectangle. Every case starts
// from MainMenuGradient() and changes just the arguments it is about, which is why the start
// colour 143, 185, 246 keeps coming back. Declaring the metatype lets a data row carry a whole
// GradientArguments.
Q_DECLARE_METATYPE(quillet::GradientArguments)

using namespace quillet;

class TestGradient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainMenuBandColours_data();
    void mainMenuBandColours();
    void mainMenuBandsCoverTheTarget();
    void divisorsAreClampedAndDivideWithoutRemainder_data();
    void divisorsAreClampedAndDivideWithoutRemainder();
    void bandDivisorShortensTheBands();
    void arithmeticFailuresStopThePainting_data();
    void arithmeticFailuresStopThePainting();
};

// A target 3000 twips high: per band of 50, red rises by 50 * 110 / 3000,
// green by 50 * 68 / 3000, blue by 50 * 7 / 3000.
void TestGradient::mainMenuBandColours_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("top") << 0 << 143 << 185 << 246;
    // Values are rounded to the nearest: red 143 + 1.83 gives 145, green 185 + 1.13 gives 186,
    // blue 246 + 0.12 stays 246.
    QTest::newRow("second") << 1 << 145 << 186 << 246;
    QTest::newRow("seventh") << 6 << 154 << 192 << 247;
    // Band 60 starts at y = 3000, where the full rise is reached: 143 + 110, 185 + 68 and 246 + 7
    // are all 253.
    QTest::newRow("bottom") << 60 << 253 << 253 << 253;
}

void TestGradient::mainMenuBandColours() {
    QFETCH(int, band);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const QList<GradientBand> bands = GradientBands(MainMenuGradient(), 6000, 3000);
    QVERIFY(band < bands.size());
    QCOMPARE(bands[band].red, red);
    QCOMPARE(bands[band].green, green);
    QCOMPARE(bands[band].blue, blue);
}

void TestGradient::mainMenuBandsCoverTheTarget() {
    const QList<GradientBand> bands = GradientBands(MainMenuGradient(), 6000, 3000);
    // y = 0, 50, ..., 3000: the last band starts at the inner height.
    QCOMPARE(bands.size(), 61);
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const double y = 50.0 * static_cast<double>(i);
        QCOMPARE(bands[i].left, -1.0);
        QCOMPARE(bands[i].right, 6000.0);
        // Each band starts one twip early and so overlaps the one before: band 1 starts at 49,
        // band 0 ends at 50. The last ends at 3050, past the target.
        QCOMPARE(bands[i].top, y - 1);
        QCOMPARE(bands[i].bottom, y + 50);
    }
}

void TestGradient::divisorsAreClampedAndDivideWithoutRemainder_data() {
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("red");
    QTest::newRow("two") << 2 << 71; // 143 \ 2
    QTest::newRow("zero is one") << 0 << 143;
    QTest::newRow("negative is one") << -4 << 143;
    // Dividing by 25 itself would give 5, so 7 proves the limit.
    QTest::newRow("above twenty is twenty") << 25 << 7; // 143 \ 20
}

void TestGradient::divisorsAreClampedAndDivideWithoutRemainder() {
    QFETCH(int, divisor);
    QFETCH(int, red);
    GradientArguments arguments = MainMenuGradient();
    arguments.redDivisor = divisor;
    // Blue has its own divisor and green keeps its default, which shows that the divisors work
    // separately.
    arguments.blueDivisor = 3;
    const QList<GradientBand> bands = GradientBands(arguments, 100, 1000);
    QVERIFY(!bands.isEmpty());
    QCOMPARE(bands[0].red, red);
    QCOMPARE(bands[0].green, 185);
    QCOMPARE(bands[0].blue, 82); // 246 \ 3
}

void TestGradient::bandDivisorShortensTheBands() {
    GradientArguments arguments = MainMenuGradient();
    arguments.bandDivisor = 2;
    arguments.firstY = 100;
    arguments.lastY = 200;
    const QList<GradientBand> bands = GradientBands(arguments, 100, 1000);
    // The divisor halves a band's height from 50 to 25 but not the step: bands start at 100, 150
    // and 200. Halving the step as well would give five.
    QCOMPARE(bands.size(), 3);
    QCOMPARE(bands[0].top, 99.0);
    QCOMPARE(bands[0].bottom, 125.0);
    QCOMPARE(bands[2].bottom, 225.0);
    // The colour still starts from the start colour at the first y.
    QCOMPARE(bands[0].red, 143);
}

void TestGradient::arithmeticFailuresStopThePainting_data() {
    QTest::addColumn<GradientArguments>("arguments");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("bands");
    GradientArguments plain = MainMenuGradient();
    QTest::newRow("zero height") << plain << 0.0 << 0;
    GradientArguments noDivisor = plain;
    noDivisor.bandDivisor = 0;
    QTest::newRow("zero band divisor") << noDivisor << 500.0 << 0;
    // Falling from 10 to -90 over 500 twips: 10 per band, so 10, 0, then below 0.
    GradientArguments falling = plain;
    falling.startRed = 10;
    falling.endLevel = -90;
    // Green and blue are still far above zero at the third band, so red alone ends the painting.
    QTest::newRow("colour below zero") << falling << 500.0 << 2;
    // Above 255 counts as 255 and painting goes on.
    GradientArguments rising = plain;
    rising.endLevel = 400;
    // Blue passes 255 at the second band already, 246 + 15.4, yet all 500 / 50 + 1 = 11 bands are
    // returned.
    QTest::newRow("colour above 255") << rising << 500.0 << 11;
}

void TestGradient::arithmeticFailuresStopThePainting() {
    QFETCH(GradientArguments, arguments);
    QFETCH(double, height);
    QFETCH(int, bands);
    const QList<GradientBand> result = GradientBands(arguments, 100, height);
    QCOMPARE(result.size(), bands);
    // Bands made before a stop stay in the result and must hold valid colours.
    for (const GradientBand& band : result) {
        QVERIFY(band.red >= 0 && band.red <= 255);
        QVERIFY(band.blue >= 0 && band.blue <= 255);
    }
}

// Nothing here needs an application object.
QTEST_APPLESS_MAIN(TestGradient)
#include "test_gradient.moc"
