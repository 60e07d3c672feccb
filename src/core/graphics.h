// The vertical colour-gradient background shared by several windows: the
// bands it consists of, computed without any window so they can be checked.
#pragma once

#include <QList>

#include <optional>

namespace quillet {

struct GradientArguments {
    int startRed = 0;
    int startGreen = 0;
    int startBlue = 0;
    int endLevel = 0;
    double bandHeight = 50; // twips
    double firstY = 0;      // twips
    // Twips; empty: the target's inner height at the time of painting.
    std::optional<double> lastY;
    double bandDivisor = 1;
    // Persistent drawing on or off; empty leaves the target as it was.
    std::optional<bool> keepDrawing = true;
    int redDivisor = 1;
    int greenDivisor = 1;
    int blueDivisor = 1;
};

// Light blue at the top fading to near white: the main menu's background,
// shared by the client dialog, the session, the editor and the export window.
GradientArguments MainMenuGradient();

// One filled rectangle, corners in twips (both included), and its colour.
struct GradientBand {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The bands that paint a target of the given inner size (twips). An
// arithmetic failure (a zero height or divisor, a colour below 0) ends the
// list where it happens; levels above 255 count as 255.
QList<GradientBand> GradientBands(const GradientArguments& arguments, double innerWidth, double innerHeight);

} // namespace quillet
