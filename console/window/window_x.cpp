#include "window_x.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

// Written by the display thread (in Xlib's handler, which has no argument for
// it), read by the program's thread when it closes the window.
struct x_watch {
    std::atomic<machine*> shown{nullptr};
    std::atomic<bool> lost{false};
    std::atomic<bool> window_gone{false};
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

bool x_graphics_card_draws(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // Over the network (DISPLAY=host:N) OpenGL would draw at the far end and
    // send the pixels back: no card of ours draws.
    const char* name = std::getenv("DISPLAY");
    if (name && *name && *name != ':' && *name != '/' && std::strncmp(name, "unix:", 5) != 0)
        return false;
    using query_extension = Bool (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<query_extension>(xlib_function("XQueryExtension"));
    if (!query) return true;
    int opcode, event, error;
    for (const char* dri : {"DRI3", "DRI2"})
        if (query(info.info.x11.display, dri, &opcode, &event, &error)) return true;
    return false;
}

// Xlib would end the process from the display thread. Instead the machine is
// switched off and the program's thread ends the process.
static int x_server_gone(Display*) {
    watch.lost.store(true);
    if (machine* m = watch.shown.load()) switch_off(*m);
    for (;;) pause();
}

// Xlib's default would end the process from the display thread too. A window
// that another client destroyed is closed as far as the user can tell: switch
// off. Any other failed request is only reported.
static int x_request_failed(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        watch.window_gone.store(true);
        if (machine* m = watch.shown.load()) switch_off(*m);
        return 0;
    }
    std::fprintf(stderr, "X request %d failed with error %d\n", error->request_code,
                 error->error_code);
    return 0;
}

void watch_x_server(machine& m) {
    watch.shown.store(&m);
    using io_handler = int (*)(Display*);
    auto set_io_handler =
        reinterpret_cast<io_handler (*)(io_handler)>(xlib_function("XSetIOErrorHandler"));
    if (set_io_handler) set_io_handler(x_server_gone);
    using error_handler = int (*)(Display*, XErrorEvent*);
    auto set_error_handler =
        reinterpret_cast<error_handler (*)(error_handler)>(xlib_function("XSetErrorHandler"));
    if (set_error_handler) set_error_handler(x_request_failed);
}

bool x_server_lost() {
    return watch.lost.load();
}

bool x_window_gone() {
    return watch.window_gone.load();
}
