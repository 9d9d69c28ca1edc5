// key_latency [COUNT]
// A measuring tool, run by hand, not a test: how long a key takes from the X
// server's key event to the first frame of the window that shows it. With
// rahvik's window at the price prompt, it presses 5 and Backspace in turn
// through the XTEST extension (as a person's keyboard would), COUNT times each
// (default 20), and after each press reads the prompt's row of the window back
// until it changes. Prints the times in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "find_window.h"

// The pixels of window rows top to top + height - 1.
static std::vector<unsigned long> read_rows(Display* display, Window window, int width, int top,
                                            int height) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, 0, top, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::fprintf(stderr, "key_latency: no display\n"), 2;
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return std::fprintf(stderr, "key_latency: the server has no XTEST\n"), 2;
    Window window = find_window(display, DefaultRootWindow(display));
    if (!window) return std::fprintf(stderr, "key_latency: no window named Kolikkari\n"), 2;
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);

    // Rows 16 to 23 of mode 13h's 200 (the prompt's text row), in the 4:3 picture.
    int w = attributes.width, h = attributes.height;
    if (w * 3 > h * 4)
        w = h * 4 / 3;
    else
        h = w * 3 / 4;
    int top = (attributes.height - h) / 2 + h * 16 / 200;
    int height = h * 8 / 200;

    KeyCode keys[2] = {XKeysymToKeycode(display, XK_5), XKeysymToKeycode(display, XK_BackSpace)};
    std::vector<double> times;
    using clock = std::chrono::steady_clock;
    for (int i = 0; i < 2 * count; ++i) {
        std::vector<unsigned long> before =
            read_rows(display, window, attributes.width, top, height);
        XTestFakeKeyEvent(display, keys[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, keys[i % 2], False, CurrentTime);
        XFlush(display);
        auto sent = clock::now();
        for (;;) {
            if (read_rows(display, window, attributes.width, top, height) != before) break;
            if (clock::now() - sent > std::chrono::seconds(2)) {
                std::fprintf(stderr, "key_latency: press %d never showed\n", i + 1);
                return 1;
            }
        }
        times.push_back(std::chrono::duration<double, std::milli>(clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu keys: least %.1f ms, median %.1f ms, most %.1f ms\n", times.size(),
                times.front(), times[times.size() / 2], times.back());
    XCloseDisplay(display);
    return 0;
}
