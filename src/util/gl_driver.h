#pragma once
// Mesa's DRI drivers keep blocks of their own in globals for the life of the
// process (on some processors a CPU-topology mask). When SDL_Quit, or on EGL
// the last GL window closing, unloads the driver, those blocks lose their
// owner and the leak checker at exit reports them against an unknown module,
// where no suppression can name them. Pinning keeps the driver mapped.

// Marks every DRI driver ("*_dri.so") now loaded, and the Mesa libraries
// that load it, as never to be unloaded. Call it while a GL context exists.
// Returns how many libraries it pinned.
int keep_gl_driver_loaded();
