// terminal_start BUILD_DIR [RUNS [BUILD_DIR...]]
// terminal_start BUILD_DIR timeline [RUNS]
// A measuring tool, run by hand, not a test: how long rahvik takes on a
// pseudo-terminal of 100 x 30 from its start to the title drawn, on a
// terminal that answers as a plain one (libvterm's own answers, as xterm
// answers), as a sixel or a kitty terminal, and as one that never answers.
// Each kind RUNS times (default 11), interleaved, and the other builds named
// the same way in the same run (a before and after); prints the median, the
// fastest and the slowest in milliseconds. With "timeline", on the plain
// terminal: the median time of each step of the start (the first bytes,
// the first frame, the viewer started, the title).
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

// The steps of one start, in ms from it (-1: not seen).
struct start_steps {
    double first_bytes = -1, first_frame = -1, viewer = -1, title = -1;
};

// Whether the viewer (rahvik starts it by its DOS name) is among the
// descendants of pid, two generations deep (a shell may stand between):
// read from /proc's lists of children, which is quick enough to look often.
static bool viewer_running(pid_t pid, int depth = 2) {
    std::error_code e;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        FILE* f = std::fopen((task.path() / "children").c_str(), "r");
        if (!f) continue;
        long child;
        bool found = false;
        while (!found && std::fscanf(f, "%ld", &child) == 1) {
            char name[64] = {};
            FILE* comm = std::fopen(("/proc/" + std::to_string(child) + "/comm").c_str(), "r");
            if (comm) {
                if (std::fgets(name, sizeof name, comm) &&
                    std::string(name).rfind("tauluri.exe", 0) == 0)
                    found = true;
                std::fclose(comm);
            }
            if (!found && depth > 1) found = viewer_running(static_cast<pid_t>(child), depth - 1);
        }
        std::fclose(f);
        if (found) return true;
    }
    return false;
}

static start_steps timeline(const std::string& build, const std::string& folder) {
    pty_terminal t(100, 30, answers::plain);
    start_steps steps;
    auto start = clock_type::now();
    auto ms = [&] {
        return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    };
    t.start(build + "/rahvik", folder,
            {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal"});
    // A busy loop here (no wait in the poll) held rahvik's start back by 8 ms.
    while (ms() < 10000 && steps.title < 0) {
        t.pump(1);
        size_t questions = t.output.find("\x1b[c");
        if (steps.first_bytes < 0 && !t.output.empty()) steps.first_bytes = ms();
        // The first frame clears the screen after the questions.
        if (steps.first_frame < 0 && questions != std::string::npos &&
            t.output.find("\x1b[2J", questions) != std::string::npos)
            steps.first_frame = ms();
        if (steps.first_bytes >= 0 && steps.viewer < 0 && viewer_running(t.pid))
            steps.viewer = ms();
        if (title_drawn(t, answers::plain)) steps.title = ms();
    }
    t.send("\x1b\x11");
    t.wait_for_end(5000);
    return steps;
}

static int print_timeline(const std::string& build, const std::string& folder, int runs) {
    std::vector<start_steps> all;
    for (int run = 0; run < runs; ++run) {
        all.push_back(timeline(build, folder));
        usleep(200000); // the last run's processes gone
    }
    const struct {
        const char* name;
        double start_steps::*step;
    } steps[] = {{"first bytes (the screen taken, the questions)", &start_steps::first_bytes},
                 {"first frame (the power-on screen)", &start_steps::first_frame},
                 {"the viewer seen running", &start_steps::viewer},
                 {"the title drawn", &start_steps::title}};
    std::printf("%-52s %8s %8s %8s   (ms from the start, %d runs)\n", "step", "median", "fastest",
                "slowest", runs);
    for (auto& s : steps) {
        std::vector<double> v;
        for (const start_steps& one : all) v.push_back(one.*(s.step));
        std::sort(v.begin(), v.end());
        std::printf("%-52s %8.1f %8.1f %8.1f\n", s.name, v[v.size() / 2], v.front(), v.back());
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_start BUILD_DIR [RUNS [BUILD_DIR...]]\n");
        return 2;
    }
    std::vector<std::string> builds = {std::filesystem::absolute(argv[1])};
    for (int i = 3; i < argc && std::string(argv[2]) != "timeline"; ++i)
        builds.push_back(std::filesystem::absolute(argv[i]));
    bool timed_steps = argc > 2 && std::string(argv[2]) == "timeline";
    int runs = argc > (timed_steps ? 3 : 2) ? std::atoi(argv[timed_steps ? 3 : 2]) : 11;
    std::string folder = std::filesystem::temp_directory_path() / "kolikkari-terminal-start";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(builds[0] + "/rahvik.gif", folder + "/rahvik.gif",
                               std::filesystem::copy_options::overwrite_existing);
    if (timed_steps) return print_timeline(builds[0], folder, runs);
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
