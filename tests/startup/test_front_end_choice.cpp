// Which front end a new machine gets: the walk over a table of fake front
// ends, then the real table as rahvik meets it with and without a display
// and a terminal.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "front_end_choice.h"
#include "front_end_table.h"
#include "program_runner.h"
#include "scoped_env.h"

// ---------------------------------------------------------------- fakes

// Two fake front ends, "first" and "second": whether each can run and
// opens is set by the case; what was opened is recorded.
struct fake_setting {
    bool can_run;
    bool opens;
};
// The table holds plain function pointers that carry no state, so the fakes look up their case's
// settings here, by the index compiled into them.
static fake_setting fake[2];
static std::vector<std::string> opened;

// One function per index, since the table's entries take no argument that says which fake is
// meant. The reason is written only on refusal.
template <int index>
static bool fake_can_run(std::string* reason) {
    if (fake[index].can_run) return true;
    *reason = index == 0 ? "first cannot run" : "second cannot run";
    return false;
}
// Records the attempt before it looks at opens, so a failed open counts as tried: a first that
// runs but does not open, with a working second, leaves "first second".
template <int index>
static bool fake_open(machine&, std::string* reason) {
    opened.push_back(index == 0 ? "first" : "second");
    if (fake[index].opens) return true;
    *reason = index == 0 ? "first did not open" : "second did not open";
    return false;
}
static void fake_close() {}

static const front_end first = {"first", fake_can_run<0>, fake_open<0>, fake_close};
static const front_end second = {"second", fake_can_run<1>, fake_open<1>, fake_close};
static const front_end* const fakes[] = {&first, &second};

// One row of the test. The names in opened are joined by a space, and it is empty when no open was
// tried.
struct choice_case {
    const char* variable; // nullptr: unset
    fake_setting first, second;
    const char* chosen; // nullptr: none
    const char* opened; // the opens tried, in order
    const char* reason; // when none
};

TEST(front_end_choice, walks_the_table_or_takes_the_one_asked_for) {
    const choice_case cases[] = {
        // Nothing asked: the first that can run and opens.
        {nullptr, {true, true}, {true, true}, "first", "first", ""},
        {"", {true, true}, {true, true}, "first", "first", ""},
        {nullptr, {false, true}, {true, true}, "second", "second", ""},
        {nullptr, {true, false}, {true, true}, "second", "first second", ""},
        {nullptr,
         {false, true},
         {false, true},
         nullptr,
         "",
         "first cannot run, and second cannot run"},
        {nullptr,
         {true, false},
         {true, false},
         nullptr,
         "first second",
         "first did not open, and second did not open"},
        // One asked: that one only, even where another could run.
        {"second", {true, true}, {true, true}, "second", "second", ""},
        {"first", {true, true}, {false, true}, "first", "first", ""},
        {"second", {true, true}, {false, true}, nullptr, "", "second cannot run"},
        {"second", {true, true}, {true, false}, nullptr, "second", "second did not open"},
        // A name the table lacks, or one that differs in case.
        {"third",
         {true, true},
         {true, true},
         nullptr,
         "",
         "KOLIKKARI_FRONT_END is \"third\"; it can be first or second"},
        {"First",
         {true, true},
         {true, true},
         nullptr,
         "",
         "KOLIKKARI_FRONT_END is \"First\"; it can be first or second"},
    };
    machine m{};
    for (const choice_case& c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " first " +
                     (c.first.can_run ? "runs" : "cannot") + "/" +
                     (c.first.opens ? "opens" : "fails") + " second " +
                     (c.second.can_run ? "runs" : "cannot") + "/" +
                     (c.second.opens ? "opens" : "fails"));
        // Lives for one turn of the loop, so the caller's own value is back before the next case.
        // nullptr removes the variable while "" sets it to nothing, and the first two rows expect
        // the same choice from both.
        scoped_env variable("KOLIKKARI_FRONT_END", c.variable);
        fake[0] = c.first;
        fake[1] = c.second;
        opened.clear();
        std::string reason;
        const front_end* chosen = choose_front_end(fakes, m, &reason);
        EXPECT_EQ(chosen ? chosen->name : "(none)", std::string(c.chosen ? c.chosen : "(none)"));
        std::string tried;
        for (const std::string& name : opened) tried += (tried.empty() ? "" : " ") + name;
        EXPECT_EQ(tried, c.opened);
        // With a choice made the reason is not compared, since a first that failed to open may
        // have left its text in it.
        if (!chosen) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST(front_end_choice, the_table_is_the_list_and_the_window_comes_before_the_terminal) {
    std::ifstream list(KOLIKKARI_SOURCE_DIR "/console/front_ends.txt");
    ASSERT_TRUE(list) << "no console/front_ends.txt";
    std::vector<std::string> listed, in_table;
    // Only a # in the first column marks a comment; a line with leading blanks would count as a
    // name.
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') listed.push_back(line);
    for (const front_end* f : front_end_table) in_table.push_back(f->name);
    EXPECT_EQ(in_table, listed);
    // Gives the position in the table, or the table's size for a name it lacks.
    auto at = [&](const char* name) {
        return std::find(in_table.begin(), in_table.end(), name) - in_table.begin();
    };
    EXPECT_LT(at("window"), at("terminal"));
    // Without this, a table lacking "terminal" would pass the check above, its position then being
    // the size, past the window's.
    EXPECT_LT(at("terminal"), static_cast<long>(in_table.size()));
}

// ---------------------------------------------------------------- rahvik

static const char* without_display =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u KOLIKKARI_MACHINE ";

// run_in takes input from /dev/null and sends both outputs to files, so rahvik has no terminal
// here even when the tests are run from one.
TEST(front_end_choice, rahvik_without_display_or_terminal_says_why_in_one_line) {
    struct refusal {
        const char* setting;
        const char* said;
    };
    const refusal cases[] = {
        {"-u KOLIKKARI_FRONT_END",
         "rahvik: no display to open the window on (DISPLAY is not set), and standard input "
         "and output are not a terminal\n"},
        {"KOLIKKARI_FRONT_END=window",
         "rahvik: no display to open the window on (DISPLAY is not set)\n"},
        {"KOLIKKARI_FRONT_END=terminal", "rahvik: standard input and output are not a terminal\n"},
        {"KOLIKKARI_FRONT_END=page",
         "rahvik: KOLIKKARI_FRONT_END is \"page\"; it can be window or terminal\n"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string folder = fresh_folder();
        // The setting lands among env's own arguments, so it can be an option that removes the
        // variable or a NAME=value pair that sets it.
        run_result r = run_in(folder, std::string(without_display) + c.setting + " '" +
                                          build_path("rahvik") + "'");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(r.out, "");
    }
}

// Reads the pty until text shows or seconds pass; true when it showed.
static bool read_until(int pty, const std::string& text, std::string& seen, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Searches everything seen so far, so a text split between two reads is still found.
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{pty, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(pty, buffer, sizeof buffer);
        if (n <= 0) return seen.find(text) != std::string::npos;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return seen.find(text) != std::string::npos;
}

// Gives the exit code, 128 plus the signal number for a program killed by a signal (SIGKILL, 9,
// gives 137), or -1 when time ran out and it had to be killed here.
static int wait_exit(pid_t pid, int pty, int seconds) {
    // By the clock: a poll returns early whenever the program writes.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        char buffer[4096];
        pollfd p{pty, POLLIN, 0};
        // Output is read and thrown away, since a program blocked on a full pty could not exit.
        // Once the program's side is closed, poll returns at once and read fails; the sleep keeps
        // the loop from spinning until waitpid sees the end.
        if (poll(&p, 1, 10) > 0 && read(pty, buffer, sizeof buffer) <= 0) usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(front_end_choice, rahvik_without_display_on_a_terminal_takes_the_terminal) {
    std::string folder = fresh_folder();
    std::string rahvik = build_path("rahvik");
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    int pty = -1;
    // The child gets the new terminal as its controlling terminal and its standard input, output
    // and error; the parent keeps the other end in pty.
    pid_t pid = forkpty(&pty, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // _exit, so the child does not run the test binary's exit handlers, which would remove the
        // parent's fresh folders.
        if (chdir(folder.c_str()) != 0) _exit(126);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "KOLIKKARI_FRONT_END", "KOLIKKARI_MACHINE"})
            unsetenv(name);
        setenv("TERM", "xterm-256color", 1);
        execl(rahvik.c_str(), rahvik.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    // The terminal's alternate screen is taken: the terminal front end opened.
    EXPECT_TRUE(read_until(pty, "\x1b[?1049h", seen, 10));
    // Ctrl-Alt-Q, as a terminal sends it: the machine switches off.
    ASSERT_EQ(write(pty, "\x1b\x11", 2), 2);
    // 0 rules out a start that failed (126 or 127), a death by signal and a timeout.
    EXPECT_EQ(wait_exit(pid, pty, 10), 0);
    close(pty);
}
