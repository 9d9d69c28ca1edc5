// terminal_start BUILD_DIR [RUNS [BUILD_DIR...]]
// A measuring tool, run by hand, not a test: how long rahvik takes on a
// pseudo-terminal of 100 x 30 from its start to the title drawn, on a
// terminal that answers as a plain one (libvterm's own answers), as a sixel
// or a kitty terminal, and as one that never answers. Each kind RUNS times
// (default 11), interleaved, and the other builds named the same way in the
// same run (a before and after); prints the median, the fastest and the slowest
// in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pty_terminal.h"

using clock_type = std::chrono::steady_clock;

// Whether the title is on the terminal as that kind of terminal gets it.
static bool title_drawn(pty_terminal& t, answers kind) {
    const std::string& o = t.output;
    switch (kind) {
    case answers::sixel: {
        size_t at = o.find("q\"1;1;");
        return at != std::string::npos && o.find("\x1b\\", at) != std::string::npos;
    }
    case answers::kitty: {
        size_t at = o.find("\x1b_Ga=T");
        return at != std::string::npos && o.find("m=0", at) != std::string::npos;
    }
    default: return t.shows("▀");
    }
}

static double start_ms(const std::string& build, const std::string& folder, answers kind) {
    pty_terminal t(100, 30, kind);
    auto start = clock_type::now();
    t.start(build + "/rahvik", folder,
            {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal"});
    double ms = 1e9; // never drawn
    while (std::chrono::duration<double>(clock_type::now() - start).count() < 10) {
        t.pump(1);
        if (title_drawn(t, kind)) {
            ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
            break;
        }
    }
    t.send("\x1b\x11"); // Ctrl-Alt-Q
    t.wait_for_end(5000);
    return ms;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_start BUILD_DIR [RUNS [BUILD_DIR...]]\n");
        return 2;
    }
    std::vector<std::string> builds = {std::filesystem::absolute(argv[1])};
    for (int i = 3; i < argc; ++i) builds.push_back(std::filesystem::absolute(argv[i]));
    int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    std::string folder = std::filesystem::temp_directory_path() / "kolikkari-terminal-start";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(builds[0] + "/rahvik.gif", folder + "/rahvik.gif",
                               std::filesystem::copy_options::overwrite_existing);
    const struct {
        answers kind;
        const char* name;
    } kinds[] = {{answers::plain, "answers (plain)"},
                 {answers::sixel, "answers (sixel)"},
                 {answers::kitty, "answers (kitty)"},
                 {answers::silent, "never answers"}};
    size_t count = std::size(kinds);
    std::vector<std::vector<double>> times(count * builds.size());
    for (int run = 0; run < runs; ++run)
        for (size_t b = 0; b < builds.size(); ++b)
            for (size_t k = 0; k < count; ++k)
                times[b * count + k].push_back(start_ms(builds[b], folder, kinds[k].kind));
    std::printf("%-18s %8s %8s %8s   (ms from the start to the title drawn, %d runs)\n", "terminal",
                "median", "fastest", "slowest", runs);
    for (size_t b = 0; b < builds.size(); ++b) {
        if (builds.size() > 1) std::printf("%s\n", builds[b].c_str());
        for (size_t k = 0; k < count; ++k) {
            std::vector<double>& v = times[b * count + k];
            std::sort(v.begin(), v.end());
            std::printf("%-18s %8.1f %8.1f %8.1f\n", kinds[k].name, v[v.size() / 2], v.front(),
                        v.back());
        }
    }
    return 0;
}
