// Under AddressSanitizer, keeps the GL driver a window's context loaded (Mesa's "*_dri.so" or
// its gallium library) in memory until the process ends. Closing the X display unloads the
// driver, and what its globals still pointed to then looks leaked to the leak checker, from a
// library it can no longer name, so no suppression can cover it. Pinned, that memory stays
// reachable, as it really is. Does nothing in a build without AddressSanitizer.
#pragma once

namespace sk::desktop {

/// Marks every loaded GL driver never to be unloaded (sanitizer builds only).
void pinGlDriverForLeakCheck();

}  // namespace sk::desktop
