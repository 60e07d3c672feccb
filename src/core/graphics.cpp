/*
 * Computes the bands of a vertical colour gradient. MainMenuGradient supplies one fixed set of
 * arguments, and GradientBands steps down the target by one band height at a time, moving each
 * colour evenly towards endLevel and letting bandLevel turn it into a whole level.
 */
#include "core/graphics.h"

#include <algorithm>
#include <cmath>

namespace quillet {

GradientArguments MainMenuGradient() {
    GradientArguments arguments;
    arguments.startRed = 143;
    arguments.startGreen = 185;
    arguments.startBlue = 246;
    arguments.endLevel = 253;
    arguments.bandHeight = 50;
    arguments.firstY = 0;
    arguments.lastY.reset();
    arguments.bandDivisor = 1;
    arguments.keepDrawing = true;
    arguments.redDivisor = 1;
    arguments.greenDivisor = 1;
    arguments.blueDivisor = 1;
    return arguments;
}

namespace {

// A colour level as the painter rounds it: to the nearest integer, a half to
// the even neighbour, then divided without remainder. Empty when the level
// cannot be a colour.
std::optional<int> bandLevel(double level, int divisor) {
    if (!std::isfinite(level)) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(level);
    if (rounded < 0 || rounded > 2147483647.0) {
        return std::nullopt;
    }
    // Dividing comes before the cap: 300 with divisor 2 gives 150, not 127. The range check above
    // keeps the cast to int defined.
    return std::min(255, static_cast<int>(rounded) / divisor);
}

} // namespace

QList<GradientBand> GradientBands(const GradientArguments& arguments, double innerWidth, double innerHeight) {
    QList<GradientBand> bands;
    const int redDivisor = std::clamp(arguments.redDivisor, 1, 20);
    const int greenDivisor = std::clamp(arguments.greenDivisor, 1, 20);
    const int blueDivisor = std::clamp(arguments.blueDivisor, 1, 20);
    const double height = innerHeight;
    const double band = arguments.bandHeight;
    if (height <= 0 || band <= 0 || arguments.bandDivisor == 0) {
        return bands;
    }
    // For height 500 and band 50, red going from 143 to 253 rises by 50 * 110 / 500 = 11 per band;
    // y runs from 0 to 500 inclusive, so there are 11 bands and the last is 253.
    const double redStep = band * (arguments.endLevel - arguments.startRed) / height;
    const double greenStep = band * (arguments.endLevel - arguments.startGreen) / height;
    const double blueStep = band * (arguments.endLevel - arguments.startBlue) / height;
    double red = arguments.startRed;
    double green = arguments.startGreen;
    double blue = arguments.startBlue;
    const double lastY = arguments.lastY.value_or(height);
    const double reach = band / arguments.bandDivisor;
    for (double y = arguments.firstY; y <= lastY; y += band) {
        const auto r = bandLevel(red, redDivisor);
        const auto g = bandLevel(green, greenDivisor);
        const auto b = bandLevel(blue, blueDivisor);
        if (!r || !g || !b) {
            break;
        }
        // The top lies 1 above y: with a band height of 50 and bandDivisor 1, the bands run from
        // -1 to 50, then 49 to 100, so they overlap and leave no gap.
        bands.append(GradientBand{-1, y - 1, innerWidth, y + reach, *r, *g, *b});
        red += redStep;
        green += greenStep;
        blue += blueStep;
    }
    return bands;
}

} // namespace quillet
