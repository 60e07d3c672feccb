// The application's top-level windows as a whole.
#pragma once

namespace quillet {

// Destroys every top-level window without asking anything. A window takes
// its own top-level children (its menus) with it, so the list is guarded.
void DestroyAllWindows();

// Asks every open window that holds unsaved changes (its windowModified
// flag) to close, one after the other, each with its own question. False as
// soon as one stays open: the user cancelled, and nothing more is closed.
bool CloseModifiedWindows();

} // namespace quillet
