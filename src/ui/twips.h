// Window geometry is given in twips: 1440 to the inch at the screen's logical
// resolution. Every conversion goes through these two functions.
#pragma once

class QWidget;

namespace quillet {

// Pixels for a length in twips, rounded to the nearest pixel.
int TwipsToPixels(double twips);
// Twips for a length in pixels.
double PixelsToTwips(int pixels);

} // namespace quillet
