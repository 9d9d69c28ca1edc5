// Watching the X server: when it goes away, the machine is switched off as if
// the window had been closed, instead of Xlib ending the process.
#pragma once

#include <SDL.h>

#include "machine.h"

// The X connection's descriptor, for the display thread to poll; -1 when the
// window is not on X.
int find_x_connection(SDL_Window* window);
// True when the window is on X and no window manager runs there: a full
// screen must then be made by hand, as none would carry SDL's request out.
bool x_without_window_manager(SDL_Window* window);
// False when the window is on an X server that offers no direct rendering
// (no DRI, as a virtual or a remote server): OpenGL would then draw on the
// processor, so it is not worth loading. True off X, where SDL decides.
bool x_graphics_card_draws(SDL_Window* window);
// Sets Xlib's handler for a lost server; called by the display thread.
void watch_x_server(machine& m);
// True once the server has gone; the display thread then sleeps in Xlib's
// handler for good, holding Xlib's lock.
bool x_server_lost();
// True once another client destroyed the window: closing it again would only
// fail, and SDL's exit restores Xlib's handler that ends the process.
bool x_window_gone();
