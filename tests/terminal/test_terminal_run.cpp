// The real rahvik and tauluri on a pseudo-terminal, read through libvterm:
// the screens of a whole run equal what kolikkari-drive reads for the same
// keys, the terminal comes back as it was on every way out, and pictures go
// out as sixels, kitty graphics or symbols as the terminal answers.
//
// The clock: the programs run on the host's time of day, so a whole run waits
// about a minute. Where libfaketime is installed, it is preloaded to run the
// host clock five times as fast (the programs are unchanged: they only see
// time pass faster); without it the run takes its real time.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "pty_terminal.h"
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
    screen_layout layout = layout_of(mode, t.columns, t.rows);
    mode_geometry g = geometry_of(mode);
    std::vector<std::string> rows;
    for (int r = 0; r < g.rows; ++r)
        rows.push_back(t.row_text(layout.top + r, layout.left, g.columns, layout.cell_width));
    return rows;
}

static std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "|" + r + "\n";
    return s;
}

// Reads until the terminal shows exactly the rows expected, at most ms.
static ::testing::AssertionResult comes_to_show(pty_terminal& t, video_mode mode,
                                                const std::vector<std::string>& expected,
                                                int ms) {
    for (int waited = 0; waited < ms; waited += 5) {
        if (machine_rows(t, mode) == expected) return ::testing::AssertionSuccess();
        t.pump(5);
    }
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
