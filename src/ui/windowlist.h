// The application's top-level windows as a whole.
#pragma once

namespace quillet {

// Destroys every top-level window without asking anything. A window takes
// its own top-level children (its menus) with it, so the list is guarded.
void DestroyAllWindows();

} // namespace quillet
