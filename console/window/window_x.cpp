#include "window_x.h"

#include <SDL_syswm.h>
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

// Xlib would end the process from the display thread. Instead the machine is
// switched off and the program's thread ends the process.
static int x_server_gone(Display*) {
    watch.lost.store(true);
    if (machine* m = watch.shown.load()) switch_off(*m);
    for (;;) pause();
}

void watch_x_server(machine& m) {
    watch.shown.store(&m);
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using handler = int (*)(Display*);
    auto set_handler = reinterpret_cast<handler (*)(handler)>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler) set_handler(x_server_gone);
}

bool x_server_lost() {
    return watch.lost.load();
}
