/*
 * Converts between twips and pixels with the primary screen's vertical logical resolution, or 96
 * dots per inch without a screen; there 15 twips make a pixel.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quillet {

namespace {

double logicalDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->logicalDotsPerInchY();
    }
    return 96.0;
}

} // namespace

int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips * logicalDpi() / 1440.0));
}

double PixelsToTwips(int pixels) {
    return pixels * 1440.0 / logicalDpi();
}

} // namespace quillet
