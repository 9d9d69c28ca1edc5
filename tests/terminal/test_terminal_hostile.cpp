// The real rahvik on terminals that do what a person, a paste or a broken
// terminal does: keys in bursts and random bytes (the way the program switches
// modes under the front end's feet), sizes no terminal has, answers that come
// late and slowly, and a stop from outside. Under the sanitizer build these
// run sanitized like every other test.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/ioctl.h>
#include <thread>

#include "pty_terminal.h"
#include "shown_layout.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;

static const std::string build_dir = KOLIKKARI_BUILD_DIR;
constexpr int columns = 100, lines = 30;
// 80 x 25: the 13h grid just fills it, and a cell of another mode's geometry
// falls past its end.
constexpr int narrow_columns = 80, narrow_lines = 25;
constexpr const char* ctrl_alt_q = "\x1b\x11";
constexpr const char* warning = "File allocation table overloaded.";

static std::vector<std::string> environment() {
    return {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal"};
}

static std::string run_folder(const std::string& name) {
    fs::path folder = fs::current_path() / "terminal-hostile" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
    return folder.string();
}

static std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "|" + r + "\n";
    return s;
}

// Whether a text row of mode 13h, as the front end lays it out, holds text.
static bool holds(pty_terminal& t, const std::string& text) {
    for (int r = 0; r < 25; ++r)
        if (shown_row(t, video_mode::mode_13h, r).find(text) != std::string::npos) return true;
    return false;
}

// The most memory the process has held, in KiB (VmHWM).
static long peak_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

static void expect_given_back(pty_terminal& t) {
    termios now = t.modes_now();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), t.before.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.alternate);
}

// Switched off with Ctrl-Alt-Q: ends with 0, the terminal as it was.
static void end_with_ctrl_alt_q(pty_terminal& t) {
    if (t.exit_status < 0) t.send(ctrl_alt_q);
    ASSERT_TRUE(t.wait_for_end(10000)) << "still running after Ctrl-Alt-Q";
    EXPECT_EQ(t.exit_status, 0);
    expect_given_back(t);
}

// ---------------------------------------------------------------- bursts

TEST(terminal_hostile, twenty_keys_in_one_read_at_the_title_leave_it_whole) {
    // A paste at the title: the title and the warning end at once, and the
    // welcome switches from 13h to 12h while the front end draws.
    const std::string paste = "xxxxxxxxxxxxxxxxxxxx";
    ASSERT_EQ(paste.size(), 20u);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        pty_terminal t(narrow_columns, narrow_lines, answers::plain);
        t.start(build_dir + "/rahvik", run_folder("burst-" + std::to_string(run)), environment());
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        t.send(paste);
        t.pump_for(1500);
        EXPECT_LT(t.exit_status, 0) << "rahvik ended by itself: " << t.exit_status;
        end_with_ctrl_alt_q(t);
    }
}

TEST(terminal_hostile, random_bytes_in_bursts_are_keys_or_nothing) {
    std::mt19937 random(20);
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        pty_terminal t(narrow_columns, narrow_lines, answers::plain);
        t.start(build_dir + "/rahvik", run_folder("random-" + std::to_string(session)),
                environment());
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        for (int burst = 0; burst < 40 && t.exit_status < 0; ++burst) {
            std::string bytes(random() % 48 + 1, '\0');
            // Any byte but the two that switch the machine off (Ctrl-Q after
            // ESC, and Ctrl-Alt-Q's eighth-bit form): the session goes on.
            for (char& b : bytes) {
                do b = static_cast<char>(random() % 256);
                while (b == 0x11 || b == static_cast<char>(0x91));
            }
            t.send(bytes);
            t.pump_for(static_cast<int>(random() % 40));
        }
        t.pump_for(300);
        // Random typing may end rahvik its own way (a Break at the prompt):
        // any end but a signal.
        if (t.exit_status < 0) t.send(ctrl_alt_q);
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_GE(t.exit_status, 0);
        EXPECT_LT(t.exit_status, 128) << "ended by signal " << t.exit_status - 128;
        expect_given_back(t);
    }
}

// ---------------------------------------------------------------- sizes

// Every cursor move in what was sent stays within rows x columns.
static std::string moves_beyond(const std::string& o, int rows, int cols) {
    for (size_t at = o.find("\x1b["); at != std::string::npos; at = o.find("\x1b[", at + 2)) {
        int r = 0, c = 0;
        char end = 0;
        if (std::sscanf(o.c_str() + at + 2, "%d;%d%c", &r, &c, &end) == 3 && end == 'H' &&
            (r > rows || c > cols))
            return std::to_string(r) + ";" + std::to_string(c);
    }
    return "";
}

TEST(terminal_hostile, sizes_no_terminal_has_are_bounded) {
    const struct {
        const char* name;
        answers answer;
        const char* cell_answer;
        unsigned short ws_col, ws_row, ws_xpixel, ws_ypixel;
    } cases[] = {
        {"cells of 1000 x 1000 dots", answers::sixel, "\x1b[6;1000;1000t", 100, 30, 0, 0},
        {"cells of 100000 dots", answers::sixel, "\x1b[6;100000;100000t", 100, 30, 0, 0},
        {"a cell size of 2^32 + 8", answers::kitty, "\x1b[6;4294967312;4294967312t", 100, 30, 0, 0},
        {"65535 x 65535 cells", answers::plain, "", 65535, 65535, 0, 0},
        {"65535 x 65535 dots", answers::sixel, "\x1b[6;16;8t", 100, 30, 65535, 65535},
        {"65535 x 65535 cells of sixels", answers::sixel, "\x1b[6;16;8t", 65535, 65535, 65535,
         65535},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_terminal t(columns, lines, c.answer);
        t.cell_answer = c.cell_answer;
        winsize w{c.ws_row, c.ws_col, c.ws_xpixel, c.ws_ypixel};
        ioctl(t.master, TIOCSWINSZ, &w);
        t.start(build_dir + "/rahvik", run_folder("size"), environment());
        // The title picture may be slow on a busy machine: wait for it, then a
        // while for anything after it. Where it goes depends on whether the
        // terminal's answer came before the first frame.
        auto picture_sent = [&t] {
            for (const char* mark : {"▀", "▄", "q\"1;1;"})
                if (t.output.find(mark) != std::string::npos) return true;
            return false;
        };
        t.pump_until(picture_sent, 15000);
        t.pump_for(300);
        ASSERT_LT(t.exit_status, 0) << "rahvik ended: " << t.exit_status;
        if (c.ws_col == columns) {
            // Block symbols, or a sixel no larger than the terminal.
            size_t sixel = t.output.find("q\"1;1;");
            int width = 0, height = 0;
            if (sixel != std::string::npos)
                std::sscanf(t.output.c_str() + sixel + 6, "%d;%d", &width, &height);
            EXPECT_TRUE(t.shows("▀") || t.shows("▄") ||
                        (width > 0 && width <= columns * 8 && height <= lines * 16))
                << joined(t.all_rows());
        }
        EXPECT_EQ(moves_beyond(t.output, 65535, 65535), "");
        EXPECT_TRUE(picture_sent()) << "nothing drawn";
        long peak = peak_kib(t.pid);
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 256 * 1024) << "KiB at most";
        end_with_ctrl_alt_q(t);
    }
}

// ---------------------------------------------------------------- answers

TEST(terminal_hostile, a_cell_size_outside_two_to_128_dots_gets_symbols) {
    for (const char* reply : {"\x1b[6;0;0t", "\x1b[6;-5;-5t", "\x1b[6;1000;1000t"}) {
        SCOPED_TRACE(reply + 1);
        pty_terminal t(columns, lines, answers::sixel);
        t.cell_answer = reply;
        t.start(build_dir + "/tauluri", run_folder("cell-size"), environment());
        t.pump_until([&] { return t.shows("▀") || t.shows("▄"); }, 10000);
        t.pump_for(300);
        EXPECT_TRUE(t.shows("▀") || t.shows("▄")) << joined(t.all_rows());
        EXPECT_EQ(t.output.find("q\"1;1;"), std::string::npos) << "a sixel picture";
        end_with_ctrl_alt_q(t);
    }
}

TEST(terminal_hostile, an_answer_late_and_byte_by_byte_is_no_key_but_is_taken) {
    {
        pty_terminal t(columns, lines, answers::silent);
        t.start(build_dir + "/rahvik", run_folder("late"), environment());
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        // Long after the start's wait, with gaps longer than a key's escape
        // wait; answers that leave the terminal plain, so the screens stay text.
        for (const char* answer :
             {"\x1b_Gi=31;ENOTSUPPORTED\x1b\\", "\x1b[6;16;8t", "\x1b[?62;22c"})
            for (const char* b = answer; *b; ++b) {
                t.send(std::string(1, *b));
                t.pump_for(60);
            }
        t.pump_for(500);
        EXPECT_FALSE(holds(t, warning)) << "the answer skipped the title";
        EXPECT_TRUE(t.shows("▀")) << joined(t.all_rows());
        // The keys after it are keys.
        t.send(" ");
        t.pump_until([&] { return holds(t, warning); }, 10000);
        EXPECT_TRUE(holds(t, warning)) << joined(t.all_rows());
        end_with_ctrl_alt_q(t);
    }
    // A sixel terminal on a slow link: its answer after the first frame is
    // taken, and the picture sent again as sixels.
    pty_terminal t(columns, lines, answers::silent);
    t.start(build_dir + "/rahvik", run_folder("late-sixel"), environment());
    ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
    EXPECT_EQ(t.output.find("q\"1;1;"), std::string::npos);
    t.send("\x1b[6;16;8t\x1b[?62;4;22c");
    t.pump_until([&] { return t.output.find("q\"1;1;") != std::string::npos; }, 5000);
    EXPECT_NE(t.output.find("q\"1;1;"), std::string::npos) << "the late answer was not taken";
    end_with_ctrl_alt_q(t);
}

// ---------------------------------------------------------------- stops

TEST(terminal_hostile, a_stop_from_outside_gives_the_terminal_back_meanwhile) {
    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("tstp"), environment());
    ASSERT_TRUE(t.wait_for("▀", 10000));
    size_t before = t.output.size();
    // The test's pty makes rahvik a group of its own that no shell controls,
    // where the kernel lets SIGTSTP pass without stopping it: the terminal is
    // given back for the stop and taken again at once.
    kill(t.pid, SIGTSTP);
    t.pump_until(
        [&] {
            size_t left = t.output.find("\x1b[?1049l", before);
            return left != std::string::npos &&
                   t.output.find("\x1b[?1049h", left) != std::string::npos;
        },
        5000);
    size_t left = t.output.find("\x1b[?1049l", before);
    ASSERT_NE(left, std::string::npos) << "the main screen was never given back";
    EXPECT_NE(t.output.find("\x1b[?1049h", left), std::string::npos) << "never taken again";
    t.pump_for(300);
    EXPECT_EQ(t.modes_now().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
    EXPECT_TRUE(t.shows("▀")) << joined(t.all_rows());
    end_with_ctrl_alt_q(t);
}
