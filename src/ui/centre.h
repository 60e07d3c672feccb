// Windows centre themselves on the screen when they load.
#pragma once

class QWidget;

namespace quillet {

// Moves window so that its frame is centred on the screen it is shown on.
void CentreOnScreen(QWidget& window);

} // namespace quillet
