#include "window_x.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

// Written by the display thread (in Xlib's handler, which has no argument for
// it), read by the program's thread when it closes the window.
struct x_watch {
    std::atomic<machine*> shown{nullptr};
    std::atomic<bool> lost{false};
};
static x_watch watch;

int find_x_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

// Xlib's functions come from the copy that SDL loaded.
static void* xlib_function(const char* name) {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return xlib ? dlsym(xlib, name) : nullptr;
}

// A window manager that follows the desktop conventions names its own window
// in the root window's _NET_SUPPORTING_WM_CHECK.
bool x_without_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using intern_atom = Atom (*)(Display*, const char*, Bool);
    using get_property = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                 unsigned long*, unsigned long*, unsigned char**);
    using free_data = int (*)(void*);
    auto intern = reinterpret_cast<intern_atom>(xlib_function("XInternAtom"));
    auto property = reinterpret_cast<get_property>(xlib_function("XGetWindowProperty"));
    auto release = reinterpret_cast<free_data>(xlib_function("XFree"));
    if (!intern || !property || !release) return false;
    Display* display = info.info.x11.display;
    Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                          &format, &count, &after, &data);
    bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data) release(data);
    return !found;
}

// Xlib would end the process from the display thread. Instead the machine is
// switched off and the program's thread ends the process.
static int x_server_gone(Display*) {
    watch.lost.store(true);
    if (machine* m = watch.shown.load()) switch_off(*m);
    for (;;) pause();
}

void watch_x_server(machine& m) {
    watch.shown.store(&m);
    using handler = int (*)(Display*);
    auto set_handler = reinterpret_cast<handler (*)(handler)>(xlib_function("XSetIOErrorHandler"));
    if (set_handler) set_handler(x_server_gone);
}

bool x_server_lost() {
    return watch.lost.load();
}
