// The real rahvik and tauluri on a pseudo-terminal, read through libvterm:
// the screens of a whole run equal what kolikkari-drive reads for the same
// keys, the terminal comes back as it was on every way out, and pictures go
// out as sixels, kitty graphics or symbols as the terminal answers.
//
// The clock: the programs run on the host's time of day, so a whole run waits
// about a minute. Where libfaketime is installed, it is preloaded to run the
// host clock five times as fast (the programs are unchanged: they only see
// time pass faster); without it the run takes its real time.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/ioctl.h>

#include "picture_layout.h"
#include "pty_terminal.h"
#include "reference_scaler.h"
#include "shown_layout.h"
#include "sixel_canvas.h"
#include "stroke_picture.h"
#include "terminal_picture.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;

static const std::string build_dir = KOLIKKARI_BUILD_DIR;
static const std::string faketime_library = KOLIKKARI_FAKETIME;
constexpr int clock_speed = 5;
constexpr int columns = 100, lines = 30;

static int real_ms(int program_ms) {
    return faketime_library.empty() ? program_ms : program_ms / clock_speed + 2000;
}

static std::vector<std::string> environment(bool fast_clock = true) {
    std::vector<std::string> e = {"TERM=xterm-256color", "COLORTERM=truecolor",
                                  "KOLIKKARI_FRONT_END=terminal"};
    if (fast_clock && !faketime_library.empty()) {
        e.push_back("LD_PRELOAD=" + faketime_library);
        e.push_back("FAKETIME=+0 x" + std::to_string(clock_speed));
        e.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        e.push_back("DONT_FAKE_MONOTONIC=1");
    }
    return e;
}

// A fresh folder with the title picture.
static std::string run_folder(const std::string& name) {
    fs::path folder = fs::current_path() / "terminal-runs" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
    return folder.string();
}

static std::vector<std::string> read_shot(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

// The mode's text rows as the terminal shows them, by the front end's layout.
static std::vector<std::string> machine_rows(pty_terminal& t, video_mode mode) {
    std::vector<std::string> rows;
    for (int r = 0; r < geometry_of(mode).rows; ++r) rows.push_back(shown_row(t, mode, r));
    return rows;
}

static std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "|" + r + "\n";
    return s;
}

// Reads until a text row of the mode holds text, at most ms.
static bool comes_to_hold(pty_terminal& t, video_mode mode, const std::string& text, int ms) {
    return t.pump_until(
        [&] {
            for (const std::string& row : machine_rows(t, mode))
                if (row.find(text) != std::string::npos) return true;
            return false;
        },
        ms);
}

// Reads until the terminal shows exactly the rows expected, at most ms.
static ::testing::AssertionResult comes_to_show(pty_terminal& t, video_mode mode,
                                                const std::vector<std::string>& expected, int ms) {
    if (t.pump_until([&] { return machine_rows(t, mode) == expected; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected:\n"
                                         << joined(expected) << "shown:\n"
                                         << joined(machine_rows(t, mode));
}

// The terminal as it was: cooked modes, the main screen, the cursor shown,
// colours reset, autowrap on and the cursor's own shape.
static void expect_given_back(pty_terminal& t) {
    termios now = t.modes_now();
    for (tcflag_t flag : {ICANON, ECHO, ISIG, IEXTEN})
        EXPECT_EQ(now.c_lflag & flag, t.before.c_lflag & flag) << "local flag " << flag;
    for (tcflag_t flag : {ICRNL, IXON})
        EXPECT_EQ(now.c_iflag & flag, t.before.c_iflag & flag) << "input flag " << flag;
    EXPECT_EQ(now.c_oflag & OPOST, t.before.c_oflag & OPOST);
    EXPECT_FALSE(t.alternate);
    EXPECT_TRUE(t.cursor_visible);
    VTermValue ink, paper;
    vterm_state_get_penattr(vterm_obtain_state(t.vt), VTERM_ATTR_FOREGROUND, &ink);
    vterm_state_get_penattr(vterm_obtain_state(t.vt), VTERM_ATTR_BACKGROUND, &paper);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&ink.color));
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&paper.color));
    const std::string& o = t.output;
    EXPECT_NE(o.find("\x1b[?1049h"), std::string::npos) << "the alternate screen was never taken";
    EXPECT_GT(o.rfind("\x1b[?7h"), o.rfind("\x1b[?7l"));
    EXPECT_GT(o.rfind("\x1b[0 q"), o.rfind("\x1b[3 q"));
}

// ---------------------------------------------------------------- a whole run

TEST(terminal_run, a_whole_conversion_shows_what_the_driver_reads) {
    // The driver's screens for the same keys.
    std::string expected_folder = run_folder("whole-run-driver");
    std::ofstream(expected_folder + "/keys.drive") << "type \" \"\n"
                                                      "shot warning\n"
                                                      "key Enter\n"
                                                      "until \"Paina jotain nappia niin\"\n"
                                                      "shot welcome\n"
                                                      "type \" \"\n"
                                                      "shot price\n"
                                                      "type \"4ä\\r\"\n"
                                                      "shot refused\n"
                                                      "type \"55.5\\r\"\n"
                                                      "until \"laskee, mitä antamasi\"\n"
                                                      "shot ready\n"
                                                      "key Enter\n"
                                                      "until \"8.7 EUR\"\n"
                                                      "shot result\n"
                                                      "type \"ab\"\n"
                                                      "until \"Etkö laske\"\n"
                                                      "shot again\n"
                                                      "type \"2\"\n"
                                                      "mode text\n"
                                                      "exit 0\n";
    std::string drive = "cd '" + expected_folder + "' && '" + build_dir +
                        "/kolikkari-drive' --shots . keys.drive '" + build_dir +
                        "/rahvik' </dev/null >drive.log 2>&1";
    ASSERT_EQ(std::system(drive.c_str()), 0) << "the driver failed; see " << expected_folder;
    auto shot = [&](const char* name) { return read_shot(expected_folder + "/" + name + ".txt"); };

    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("whole-run"), environment());
    // The title picture, then the warning.
    ASSERT_TRUE(t.wait_for("▀", real_ms(5000))) << joined(t.all_rows());
    t.send(" ");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("warning"), real_ms(5000)));
    t.send("\r");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_12h, shot("welcome"), real_ms(40000)));
    t.send(" ");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("price"), real_ms(5000)));
    // ä is code page 437's 84h: typed into the price and refused.
    t.send("4ä\r");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("refused"), real_ms(5000)));
    t.send("55.5\r");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("ready"), real_ms(15000)));
    t.send("\r");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("result"), real_ms(40000)));
    t.send("ab");
    EXPECT_TRUE(comes_to_show(t, video_mode::mode_13h, shot("again"), real_ms(5000)));
    t.send("2");
    ASSERT_TRUE(t.wait_for_end(real_ms(10000)));
    EXPECT_EQ(t.exit_status, 0);
    expect_given_back(t);
}

// ---------------------------------------------------------------- ways out

TEST(terminal_run, a_run_time_error_is_reported_and_the_terminal_given_back) {
    pty_terminal t(columns, lines, answers::plain);
    std::vector<std::string> e = environment(false);
    e.push_back("COMSPEC=/no/such/interpreter");
    t.start(build_dir + "/rahvik", run_folder("run-time-error"), e);
    ASSERT_TRUE(t.wait_for("Hit any key to return to system", 10000)) << joined(t.all_rows());
    EXPECT_TRUE(t.shows("Illegal function call in module RAHVIK   at address "));
    // The prompt drops what was typed before it; a key after it ends the program.
    t.pump_for(500);
    t.send("x");
    ASSERT_TRUE(t.wait_for_end(10000));
    EXPECT_EQ(t.exit_status, 0);
    expect_given_back(t);
    // The report also went to standard output, which comes out on the
    // terminal's own screen once the drawing has left it.
    size_t left = t.output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(t.output.find("Illegal function call in module RAHVIK", left), std::string::npos);
    EXPECT_TRUE(t.shows("Illegal function call in module RAHVIK"));
}

TEST(terminal_run, signals_and_ctrl_alt_q_switch_the_machine_off) {
    const struct {
        const char* way;
        int signal; // 0: the keys instead
        const char* keys;
    } ways[] = {
        {"SIGHUP", SIGHUP, ""},
        {"SIGTERM", SIGTERM, ""},
        {"SIGINT", SIGINT, ""},
        {"Ctrl-Alt-Q", 0, "\x1b\x11"},
        {"Ctrl-Alt-Q as an eighth bit", 0, "\x91"},
        {"Ctrl-Alt-Q as U+0091", 0, "\xc2\x91"},
        {"Ctrl-\\ twice", 0, "\x1c\x1c"},
        // The second in a read of its own, a third of a second later.
        {"Ctrl-\\ twice, apart", 0, "\x1c"},
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.way);
        pty_terminal t(columns, lines, answers::plain);
        t.start(build_dir + "/rahvik", run_folder(std::string("off-") + way.way),
                environment(false));
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        t.send(" ");
        ASSERT_TRUE(
            comes_to_hold(t, video_mode::mode_13h, "File allocation table overloaded.", 10000));
        if (way.signal)
            kill(t.pid, way.signal);
        else
            t.send(way.keys);
        if (std::string(way.way).find("apart") != std::string::npos) {
            t.pump_for(300);
            EXPECT_LT(t.exit_status, 0) << "one break is the PC's";
            t.send(way.keys);
        }
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_EQ(t.exit_status, 0);
        expect_given_back(t);
    }
}

// A terminal emulator closing its window closes the master: the programs
// hear the hangup and end, whatever else the emulator had running.
TEST(terminal_run, the_terminal_closed_ends_the_programs) {
    pty_terminal other(columns, lines, answers::plain);
    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("closed"), environment(false));
    other.start(build_dir + "/rahvik", run_folder("closed-other"), environment(false));
    ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
    close(t.master);
    t.master = -1;
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 200 && ended == 0; ++i) {
        ended = waitpid(t.pid, &status, WNOHANG);
        if (ended == 0) usleep(50000);
    }
    ASSERT_EQ(ended, t.pid) << "rahvik is still running 10 s after its terminal closed";
    t.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(terminal_run, a_crash_gives_the_terminal_back_and_ends_by_its_signal) {
    for (int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        pty_terminal t(columns, lines, answers::plain);
        t.start(build_dir + "/rahvik", run_folder("crash-" + std::to_string(signal)),
                environment(false));
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        kill(t.pid, signal);
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_EQ(t.exit_status, 128 + signal);
        expect_given_back(t);
    }
}

TEST(terminal_run, ctrl_c_is_a_key_of_the_pc_not_an_interrupt) {
    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("ctrl-c"), environment(false));
    ASSERT_TRUE(t.wait_for("▀", 10000));
    t.send(" ");
    ASSERT_TRUE(comes_to_hold(t, video_mode::mode_13h, "File allocation table overloaded.", 10000));
    // Any key ends the warning; Ctrl-C is one.
    t.send("\x03");
    EXPECT_TRUE(t.wait_for("Tervetuloa", 10000)) << joined(t.all_rows());
    EXPECT_LT(t.exit_status, 0) << "rahvik ended";
}

TEST(terminal_run, a_beep_rings_the_terminal_bell) {
    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("bell"), environment(false));
    ASSERT_TRUE(t.wait_for("▀", 10000));
    t.send(" ");
    ASSERT_TRUE(comes_to_hold(t, video_mode::mode_13h, "File allocation table overloaded.", 10000));
    t.send("\r");
    ASSERT_TRUE(t.wait_for("Tervetuloa", 10000));
    // The welcome reads no keys while it waits: the 16th finds the buffer full and beeps.
    EXPECT_EQ(t.bells, 0);
    t.send(std::string(20, 'x'));
    t.pump_until([&] { return t.bells > 0; }, 2000);
    EXPECT_GE(t.bells, 1);
}

// Every process of the session whose name is name.
static std::vector<pid_t> processes_named(pid_t session, const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string pid = entry.path().filename();
        if (pid.empty() || pid[0] < '0' || pid[0] > '9') continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        long sid = 0;
        char state;
        long parent, group;
        if (std::sscanf(stat.c_str() + close + 2, "%c %ld %ld %ld", &state, &parent, &group,
                        &sid) != 4)
            continue;
        if (sid == session && stat.substr(open + 1, close - open - 1) == name)
            found.push_back(std::stoi(pid));
    }
    return found;
}

TEST(terminal_run, the_viewer_killed_leaves_the_calculator_drawing) {
    pty_terminal t(columns, lines, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("viewer-killed"), environment(false));
    ASSERT_TRUE(t.wait_for("▀", 10000));
    // rahvik starts the viewer by its DOS name.
    std::vector<pid_t> viewer = processes_named(t.pid, "tauluri.exe");
    ASSERT_EQ(viewer.size(), 1u);
    kill(viewer[0], SIGKILL);
    EXPECT_TRUE(comes_to_hold(t, video_mode::mode_13h, "File allocation table overloaded.", 10000))
        << joined(t.all_rows());
    EXPECT_TRUE(t.alternate);
    kill(t.pid, SIGTERM);
    ASSERT_TRUE(t.wait_for_end(10000));
    EXPECT_EQ(t.exit_status, 0);
    expect_given_back(t);
}

// ---------------------------------------------------------------- pictures

// Reads until shown() holds, at most 10 s, and then a little longer for
// the frames that follow.
static void read_until(pty_terminal& t, const std::function<bool()>& shown) {
    t.pump_until(shown, 10000);
    t.pump_for(300);
}

// The title picture by tauluri on a terminal that answers as given.
static void show_title(pty_terminal& t, const std::string& name,
                       const std::function<bool()>& shown) {
    t.start(build_dir + "/tauluri", run_folder(name), environment(false));
    read_until(t, shown);
}

static void end_title(pty_terminal& t) {
    t.send(" ");
    ASSERT_TRUE(t.wait_for_end(10000));
    EXPECT_EQ(t.exit_status, 0);
    expect_given_back(t);
}

// Every DCS and APC string in the output ends; their count.
static int strings_in(const std::string& o, const std::string& start) {
    int count = 0;
    for (size_t at = o.find(start); at != std::string::npos; at = o.find(start, at + 1)) {
        ++count;
        EXPECT_NE(o.find("\x1b\\", at), std::string::npos) << "a string that never ends";
    }
    return count;
}

TEST(terminal_run, a_sixel_terminal_gets_the_picture_as_large_as_four_to_three_allows) {
    pty_terminal t(columns, lines, answers::sixel);
    show_title(t, "sixel", [&] {
        size_t at = t.output.find("q\"1;1;");
        return at != std::string::npos && t.output.find("\x1b\\", at) != std::string::npos;
    });
    const std::string& o = t.output;
    EXPECT_GE(strings_in(o, "\x1bP"), 1);
    // Raster attributes: the picture's size in dots, in a 100 x 30 terminal of 8 x 16 cells.
    size_t at = o.find("q\"1;1;");
    ASSERT_NE(at, std::string::npos) << "no sixel image";
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(o.c_str() + at + 6, "%d;%d", &width, &height), 2);
    EXPECT_LE(width, columns * 8);
    EXPECT_LE(height, (lines - 1) * 16);
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.05);
    // As large as the terminal allows in whole sixels: rows of 16 dots in threes.
    EXPECT_EQ(height % 6, 0);
    EXPECT_GE(height, (lines - 4) * 16) << "as large as the terminal allows";
    EXPECT_FALSE(t.shows("▀")) << "no symbols besides";
    end_title(t);
}

// What is wrong with the sixels sent so far as a terminal of 8 x 16 cells
// would paint them: a dot of the picture's place never painted or painted in
// the background (a stray band), or a dot painted outside it; "" when none.
static std::string sixels_wrong(pty_terminal& t) {
    picture_place place = place_picture(t.columns, t.rows, 8, 16);
    sixel_canvas canvas(t.columns * 8, t.rows * 16);
    paint_sixels(t.output, 8, 16, canvas);
    int x0 = place.left * 8, y0 = place.top * 16, w = place.columns * 8, h = place.rows * 16;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            uint32_t c = canvas.dots[static_cast<size_t>(y) * canvas.width + x];
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            std::string at = " at " + std::to_string(x) + ", " + std::to_string(y);
            if (!inside && c != never_painted) return "painted outside the picture" + at;
            if (inside && c == never_painted) return "never painted" + at;
            if (inside && c == background) return "painted in the background" + at;
        }
    return "";
}

// A title of one-dot strokes (stroke_picture.h) for tauluri, written with
// giflib. Its dots as 0xRRGGBB, as the PC shows them (the DAC's 6 bits of each
// component, widened again).
static std::vector<uint32_t> write_stroke_title(const std::string& file) {
    constexpr int width = 320, height = 200;
    GifColorType table[32] = {};
    table[1] = {255, 255, 255};
    for (int i = 0; i < 17; ++i) {
        uint8_t six[3];
        stroke_bar_color(i, six);
        table[2 + i] = {static_cast<GifByteType>(six[0] * 4), static_cast<GifByteType>(six[1] * 4),
                        static_cast<GifByteType>(six[2] * 4)};
    }
    std::vector<GifByteType> dots(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dots[static_cast<size_t>(y) * width + x] = stroke_dot(x, y, width, height);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    EXPECT_NE(gif, nullptr);
    ColorMapObject* map = GifMakeMapObject(32, table);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(EGifPutLine(gif, &dots[static_cast<size_t>(y) * width], width), GIF_OK);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    auto shown = [](GifByteType c) {
        uint32_t six = c / 4u;
        return six << 2 | six >> 4;
    };
    std::vector<uint32_t> rgb;
    for (GifByteType d : dots)
        rgb.push_back(shown(table[d].Red) << 16 | shown(table[d].Green) << 8 |
                      shown(table[d].Blue));
    return rgb;
}

TEST(terminal_run, the_sixel_picture_keeps_whole_factors_where_they_fit_and_strokes_elsewhere) {
    // 100 x 30 cells of 8 x 16: 576 x 432 dots, 13h at 1 x 2 then smoothed
    // by area; 200 x 76: 1600 x 1200, 13h at 5 x 6, every dot a block.
    const struct {
        int columns, rows;
        bool exact;
    } cases[] = {{100, 30, false}, {200, 76, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.columns);
        pty_terminal t(c.columns, c.rows, answers::sixel);
        std::string folder = run_folder("sixel-strokes-" + std::to_string(c.columns));
        std::vector<uint32_t> title = write_stroke_title(folder + "/rahvik.gif");
        t.start(build_dir + "/tauluri", folder, environment(false));
        read_until(t, [&] {
            size_t at = t.output.find("q\"1;1;");
            return at != std::string::npos && t.output.find("\x1b\\", at) != std::string::npos;
        });
        picture_place place = place_picture(c.columns, c.rows, 8, 16);
        int w = place.columns * 8, h = place.rows * 16;
        picture_layout layout = layout_picture(w, h, 320, 200, false);
        ASSERT_EQ(layout.exact, c.exact);
        std::vector<reference_dot> want = reference_picture(
            title, 320, 200, layout.width, layout.height, layout.scale_x, layout.scale_y);
        sixel_canvas canvas(c.columns * 8, c.rows * 16);
        paint_sixels(t.output, 8, 16, canvas);
        int x0 = place.left * 8, y0 = place.top * 16;
        int wrong = 0, blends = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t got = canvas.dots[static_cast<size_t>(y0 + y) * canvas.width + x0 + x];
                int px = x - layout.x, py = y - layout.y;
                bool around = px < 0 || py < 0 || px >= layout.width || py >= layout.height;
                const reference_dot* r =
                    around ? nullptr : &want[static_cast<size_t>(py) * layout.width + px];
                if (r && !r->pure) ++blends;
                // Black around; a sixel register's percent within 1.3 of a
                // component, the blends' rounding within 2 more.
                bool right = around ? got == 0 : near_reference(got, *r, r->pure ? 2 : 4);
                if (!right && ++wrong <= 3)
                    ADD_FAILURE() << "dot " << x << ", " << y << ": " << std::hex << got;
            }
        EXPECT_EQ(wrong, 0);
        if (c.exact) {
            EXPECT_EQ(blends, 0);
        } else {
            EXPECT_GT(blends, 0);
        }
        end_title(t);
    }
}

TEST(terminal_run, the_sixels_of_each_screen_leave_no_band) {
    // 32 lines of 16 dots: mode 12h's 480 rows fit at 1x, so the welcome is sixels too.
    pty_terminal t(columns, 32, answers::sixel);
    t.start(build_dir + "/rahvik", run_folder("sixel-bands"), environment(false));
    read_until(t, [&] { return t.output.find("q\"1;1;") != std::string::npos; });
    EXPECT_EQ(sixels_wrong(t), "") << "the title";
    // The warning blinks: rows of it sent again and again.
    t.send(" ");
    t.pump_for(2500);
    EXPECT_EQ(sixels_wrong(t), "") << "the warning";
    // The welcome, in mode 12h, a line at a time.
    t.send("\r");
    t.pump_for(1500);
    EXPECT_EQ(sixels_wrong(t), "") << "the welcome";
    t.send("\x1b\x11");
    ASSERT_TRUE(t.wait_for_end(10000));
    EXPECT_EQ(t.exit_status, 0);
}

TEST(terminal_run, a_sixel_screen_that_would_shrink_is_text_and_the_notice_stays) {
    {
        // xterm -ti vt340 as it starts: 80 x 24 cells of 6 x 13 dots. The
        // welcome would be sixels at 0.49 and lose the dots of its ä.
        pty_terminal t(80, 24, answers::sixel);
        t.cell_answer = "\x1b[6;13;6t";
        t.start(build_dir + "/rahvik", run_folder("sixel-small"), environment(false));
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        t.send(" ");
        ASSERT_TRUE(t.wait_for("F i l e", 10000)) << joined(t.all_rows());
        t.send("\r");
        EXPECT_TRUE(t.wait_for("Tervetuloa tämän Kolikkari-ohjelman pariin.", 10000))
            << joined(t.all_rows());
        EXPECT_EQ(t.output.find("q\"1;1;"), std::string::npos) << "a shrunk sixel picture";
        t.send("\x1b\x11");
        ASSERT_TRUE(t.wait_for_end(10000));
    }
    // Too small for the mode: the notice, not a tiny picture.
    pty_terminal t(30, 8, answers::sixel);
    show_title(t, "sixel-notice", [&] { return t.shows("Kolikkari needs"); });
    EXPECT_TRUE(t.shows("Kolikkari needs")) << joined(t.all_rows());
    EXPECT_EQ(t.output.find("q\"1;1;"), std::string::npos);
    end_title(t);
}

TEST(terminal_run, a_kitty_terminal_gets_the_picture_in_kitty_graphics) {
    pty_terminal t(columns, lines, answers::kitty);
    show_title(t, "kitty", [&] {
        size_t at = t.output.find("\x1b_Ga=T");
        return at != std::string::npos && t.output.find("m=0", at) != std::string::npos;
    });
    const std::string& o = t.output;
    size_t at = o.find("\x1b_Ga=T");
    ASSERT_NE(at, std::string::npos) << "no kitty image";
    EXPECT_GE(strings_in(o.substr(at), "\x1b_G"), 1);
    size_t size = o.find("s=", at), rows = o.find("v=", at);
    ASSERT_NE(size, std::string::npos);
    ASSERT_NE(rows, std::string::npos);
    int width = std::atoi(o.c_str() + size + 2), height = std::atoi(o.c_str() + rows + 2);
    EXPECT_LE(width, columns * 8);
    EXPECT_LE(height, (lines - 1) * 16);
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.05);
    end_title(t);
}

// What is wrong with the picture as symbols: it should fill the layout's
// block on a terminal of this size, and nothing beside it; "" when nothing.
static std::string symbols_off_layout(pty_terminal& t) {
    int inside = 0, drawn = 0;
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c) {
            screen_layout layout = shown_layout(t, video_mode::mode_13h, r);
            VTermScreenCell cell;
            vterm_screen_get_cell(t.screen, VTermPos{r, c}, &cell);
            bool in = r >= layout.top && r < layout.top + layout.shown_rows && c >= layout.left &&
                      c < layout.left + 40 * layout.cell_width;
            bool ink = cell.chars[0] && cell.chars[0] != ' ';
            if (!in && ink)
                return "drawn outside the picture at " + std::to_string(r) + ", " +
                       std::to_string(c) + "\n" + joined(t.all_rows());
            inside += in;
            drawn += in && ink;
        }
    if (drawn <= inside / 2) return "the picture is mostly blank\n" + joined(t.all_rows());
    return "";
}

TEST(terminal_run, a_plain_terminal_gets_symbols_sized_to_it_and_redrawn_when_it_resizes) {
    for (answers a : {answers::plain, answers::silent}) {
        SCOPED_TRACE(a == answers::plain ? "plain" : "silent");
        pty_terminal t(columns, lines, a);
        show_title(t, a == answers::plain ? "plain" : "silent",
                   [&] { return symbols_off_layout(t).empty(); });
        EXPECT_EQ(t.output.find("\x1bP"), std::string::npos) << "a sixel to a plain terminal";
        EXPECT_EQ(t.output.find("\x1b_Ga=T"), std::string::npos) << "kitty graphics";
        EXPECT_EQ(symbols_off_layout(t), "");

        // Narrower: mode 13h's cells one column each.
        winsize w{};
        w.ws_col = 60;
        w.ws_row = 25;
        vterm_set_size(t.vt, 25, 60);
        t.columns = 60;
        t.rows = 25;
        ioctl(t.master, TIOCSWINSZ, &w);
        read_until(t, [&] { return symbols_off_layout(t).empty(); });
        EXPECT_EQ(symbols_off_layout(t), "");
        end_title(t);
    }
}

TEST(terminal_run, back_from_a_stop_it_takes_the_terminal_again_and_redraws) {
    pty_terminal t(columns, lines, answers::plain);
    show_title(t, "stop", [&] { return symbols_off_layout(t).empty(); });
    // Stopped, the shell has the terminal: its own modes and a clear screen.
    kill(t.pid, SIGSTOP);
    tcsetattr(t.slave, TCSANOW, &t.before);
    vterm_input_write(t.vt, "\x1b[2J", 4);
    EXPECT_NE(symbols_off_layout(t), "");
    kill(t.pid, SIGCONT);
    read_until(t, [&] { return symbols_off_layout(t).empty(); });
    EXPECT_EQ(symbols_off_layout(t), "");
    EXPECT_EQ(t.modes_now().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
    end_title(t);
}

TEST(terminal_run, a_terminal_too_small_gets_a_notice_with_the_way_out) {
    pty_terminal t(30, 8, answers::plain);
    show_title(t, "small", [&] { return t.shows("Kolikkari needs"); });
    // Wrapped, whole, with the way out.
    EXPECT_EQ(t.row_text(0), "Kolikkari needs a terminal of") << joined(t.all_rows());
    EXPECT_TRUE(t.shows("30 x 8.")) << joined(t.all_rows());
    EXPECT_TRUE(t.shows("twice, quits.")) << joined(t.all_rows());
    end_title(t);
}

TEST(terminal_run, mode_13h_uses_the_width_double_width_lines_as_the_terminal_answers) {
    const std::string warning = "File allocation table overloaded.";
    const struct {
        const char* name;
        answers answer;
        const char* replies; // to the questions, for a silent terminal
        bool double_width;
    } cases[] = {
        // libvterm's own answers: its cursor stops at the half of a double-width line.
        {"a terminal whose cursor report shows the half", answers::plain, "", true},
        // As tmux and GNU screen answer: the cursor goes to the last column.
        {"a multiplexer", answers::silent, "\x1b[1;100R\x1b[>84;0;0c\x1b[?1;2c", false},
        // mlterm's cursor goes past the half, but its lines are double all the same.
        {"mlterm", answers::silent, "\x1b[6;16;8t\x1b[1;100R\x1b[>24;279;0c\x1b[?63;1;2;22c", true},
        {"a terminal that never answers", answers::silent, "", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty_terminal t(columns, lines, c.answer);
        t.scripted_answer = c.replies;
        t.start(build_dir + "/rahvik", run_folder("wide"), environment(false));
        ASSERT_TRUE(t.wait_for("▀", 10000)) << joined(t.all_rows());
        t.pump_for(300);
        // The title's rows of symbols are single lines at two columns a PC
        // cell, each column its own symbol: the picture keeps its 80 columns
        // (a double-width line would show 40 symbols twice as wide).
        screen_layout wide_title = layout_of(video_mode::mode_13h, columns, lines);
        int finer = 0;
        for (int r = 0; r < 25; ++r) {
            int line = wide_title.top + r;
            std::string text = t.row_text(line, wide_title.left, 80);
            if (text.find("▀") == std::string::npos && text.find("▄") == std::string::npos &&
                text.find("▐") == std::string::npos && text.find("▌") == std::string::npos)
                continue;
            EXPECT_FALSE(double_width_line(t, line)) << "a picture row on a double-width line";
            for (int k = 0; k < 40; ++k) {
                VTermScreenCell a, b;
                vterm_screen_get_cell(t.screen, VTermPos{line, wide_title.left + 2 * k}, &a);
                vterm_screen_get_cell(t.screen, VTermPos{line, wide_title.left + 2 * k + 1}, &b);
                if (a.chars[0] != b.chars[0]) {
                    ++finer;
                    break;
                }
            }
        }
        EXPECT_GT(finer, 10) << "rows of the picture at half its resolution\n"
                             << joined(t.all_rows());
        t.send(" ");
        ASSERT_TRUE(comes_to_hold(t, video_mode::mode_13h, warning, 10000)) << joined(t.all_rows());
        EXPECT_EQ(double_width_lines_shown(t), c.double_width);
        // The warning's text on a double-width line where the terminal has
        // them; without, two columns a character: the picture and the text
        // spread over 80 of the 100 columns.
        for (int r = 0; r < 25; ++r)
            if (shown_row(t, video_mode::mode_13h, r).find(warning) != std::string::npos) {
                int line = shown_line(t, video_mode::mode_13h, r);
                EXPECT_EQ(double_width_line(t, line), c.double_width);
                EXPECT_EQ(shown_layout(t, video_mode::mode_13h, line).cell_width,
                          c.double_width ? 1 : 2);
            }
        if (!c.double_width) {
            bool spread = false;
            for (int r = 0; r < lines; ++r)
                spread = spread || t.row_text(r).find("F i l e") != std::string::npos;
            EXPECT_TRUE(spread) << joined(t.all_rows());
        }
        // Nothing of the questions' replies became a key: the warning stays.
        t.pump_for(300);
        EXPECT_TRUE(comes_to_hold(t, video_mode::mode_13h, warning, 0)) << joined(t.all_rows());
        t.send("\x1b\x11");
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_EQ(t.exit_status, 0);
        expect_given_back(t);
    }
}

TEST(terminal_run, a_vt100_and_dumb_get_what_they_can_show) {
    // The Linux console: test_terminal_console.cpp.
    // A VT100: ASCII, no colours, the picture in ASCII all the same.
    {
        pty_terminal t(columns, lines, answers::plain);
        t.start(build_dir + "/tauluri", run_folder("vt100"),
                {"TERM=vt100", "KOLIKKARI_FRONT_END=terminal"});
        read_until(t, [&] { return t.shows("#") || t.shows("@") || t.shows("%"); });
        size_t drawn = 0;
        for (const std::string& row : t.all_rows())
            for (char c : row) drawn += c != ' ';
        EXPECT_GT(drawn, 300u) << joined(t.all_rows());
        EXPECT_TRUE(std::all_of(t.output.begin(), t.output.end(), [](char c) {
            return (c & 0x80) == 0;
        })) << "a byte beyond ASCII";
        // Every SGR only resets or reverses.
        for (size_t at = t.output.find("\x1b["); at != std::string::npos;
             at = t.output.find("\x1b[", at + 1)) {
            size_t end = t.output.find_first_not_of("0123456789;", at + 2);
            if (end == std::string::npos || t.output[end] != 'm') continue;
            std::string sgr = t.output.substr(at + 2, end - at - 2);
            EXPECT_TRUE(sgr == "" || sgr == "0" || sgr == "0;7") << "a colour: " << sgr;
        }
        end_title(t);
    }
    // A dumb terminal cannot place text: one line, and no drawing.
    {
        pty_terminal t(columns, lines, answers::plain);
        t.start(build_dir + "/tauluri", run_folder("dumb"),
                {"TERM=dumb", "KOLIKKARI_FRONT_END=terminal"});
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_EQ(t.exit_status, 1);
        EXPECT_TRUE(t.shows("TERM=dumb")) << joined(t.all_rows());
        EXPECT_EQ(t.output.find("\x1b[?1049h"), std::string::npos);
    }
}
