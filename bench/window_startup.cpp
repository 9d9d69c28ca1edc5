// window_startup PROGRAM [RUNS [FLOOR [OTHER...]]]
// A measuring tool, run by hand on a display: starts PROGRAM (rahvik, from a
// folder that holds the title picture and the viewer) RUNS times (default 10)
// and measures how long each takes from its start to the first frame of its
// window that shows the whole title picture (nine in ten points of a grid
// over the window lit), and its peak memory up to then with the viewer's
// (the largest resident size of the two). Then it switches the program off.
// With FLOOR (plain_window) that is started in turn with PROGRAM and measured
// the same way, and the ratios of the medians are printed; so is each OTHER
// (another build's rahvik, say), against the floor and against PROGRAM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "find_window.h"

// Whether nine in ten of a 32 x 20 grid of points over the window are not black.
static bool title_shown(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return false;
    int lit = 0;
    for (int gy = 0; gy < 20; ++gy)
        for (int gx = 0; gx < 32; ++gx)
            lit += XGetPixel(image, (2 * gx + 1) * a.width / 64, (2 * gy + 1) * a.height / 40) != 0;
    XDestroyImage(image);
    return lit * 10 >= 32 * 20 * 9;
}

// Windows come and go while the tree is walked: their errors are not ours.
static int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

struct start_figures {
    double seconds = -1; // to the first full frame; -1: none within 10 s
    double megabytes = 0;
};

// Starts program, waits for its full window, ends it.
static start_figures start_once(Display* display, const char* program) {
    using clock = std::chrono::steady_clock;
    start_figures f;
    auto started = clock::now();
    pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        std::perror("window_startup: exec");
        _exit(127);
    }
    while (clock::now() - started < std::chrono::seconds(10)) {
        // Looked up each time: the last run's window may still be going.
        Window window = find_window(display, DefaultRootWindow(display));
        if (window && title_shown(display, window)) {
            f.seconds = std::chrono::duration<double>(clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    f.megabytes = static_cast<double>(usage.ru_maxrss) / 1024;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return f;
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char** argv) {
    if (argc < 2)
        return std::fprintf(stderr, "usage: window_startup PROGRAM [RUNS [FLOOR [OTHER...]]]\n"), 2;
    int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    if (runs < 1) return std::fprintf(stderr, "window_startup: RUNS must be 1 or more\n"), 2;
    std::vector<const char*> programs = {argv[1]};
    for (int i = 3; i < argc; ++i) programs.push_back(argv[i]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::fprintf(stderr, "window_startup: no display\n"), 2;
    XSetErrorHandler(ignore_error);
    std::vector<std::vector<double>> times(programs.size()), megabytes(programs.size());
    // Interleaved, so that both see the same machine.
    for (int run = 0; run < runs; ++run)
        for (size_t p = 0; p < programs.size(); ++p) {
            start_figures f = start_once(display, programs[p]);
            if (f.seconds < 0)
                return std::fprintf(stderr, "window_startup: %s: no full window in 10 s\n",
                                    programs[p]),
                       1;
            times[p].push_back(f.seconds);
            megabytes[p].push_back(f.megabytes);
        }
    for (size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> t = times[p];
        std::sort(t.begin(), t.end());
        std::printf("%s, %d runs: to the full window least %.3f s, median %.3f s, most %.3f s; "
                    "peak memory median %.1f MB\n",
                    programs[p], runs, t.front(), median(t), t.back(), median(megabytes[p]));
    }
    if (programs.size() >= 2)
        std::printf("ratio of the medians: time %.2f, memory %.2f\n",
                    median(times[0]) / median(times[1]),
                    median(megabytes[0]) / median(megabytes[1]));
    for (size_t p = 2; p < programs.size(); ++p)
        std::printf("%s: time %.2f x the floor, %.2f x %s; memory %.2f x the floor\n", programs[p],
                    median(times[p]) / median(times[1]), median(times[p]) / median(times[0]),
                    programs[0], median(megabytes[p]) / median(megabytes[1]));
    XCloseDisplay(display);
    return 0;
}
