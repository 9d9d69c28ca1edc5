// The measuring tools' way to rahvik's window: the first window named
// Kolikkari below parent, depth first in the order the X server lists them.
#pragma once

#include <X11/Xlib.h>
#include <cstring>

inline Window find_window(Display* display, Window parent) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, "Kolikkari") == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = find_window(display, children[i]);
    }
    if (children) XFree(children);
    return found;
}
