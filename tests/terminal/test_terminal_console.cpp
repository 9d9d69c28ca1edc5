// The Linux console (TERM=linux): the characters sent are ones its usual
// fonts have, as the fonts' own tables say, and the colours ones it shows.
#include <filesystem>
#include <gtest/gtest.h>

#include "code_page.h"
#include "console_fonts.h"
#include "pty_terminal.h"
#include "terminal_screen.h"

namespace fs = std::filesystem;

static const std::string build_dir = KOLIKKARI_BUILD_DIR;
// When this path is empty, the conversion test preloads nothing and runs on the real clock with
// longer waits.
static const std::string faketime_library = KOLIKKARI_FAKETIME;

// Each default font's characters; skips the test where they cannot be read.
#define FONTS_OR_SKIP(fonts)                                                                       \
    std::vector<std::pair<std::string, std::set<char32_t>>> fonts;                                 \
    for (const char* name : console_default_fonts) {                                               \
        fonts.push_back({name, console_font_characters(name)});                                    \
        if (fonts.back().second.empty()) GTEST_SKIP() << "no " << name << " or psfgettable";       \
    }

// Checks one direction over the code page: whatever console_font_has accepts must be in every
// default font. A character that the fonts have but it refuses passes unnoticed here.
TEST(terminal_console, the_characters_said_to_be_in_its_fonts_are_there) {
    FONTS_OR_SKIP(fonts);
    int had = 0;
    for (int code = 1; code < 256; ++code) {
        char32_t c = cp437_to_unicode(static_cast<uint8_t>(code));
        if (!console_font_has(c)) continue;
        ++had;
        for (auto& [name, characters] : fonts)
            EXPECT_TRUE(characters.count(c)) << name << " lacks U+" << std::hex << int(c);
    }
    // Guards the loop above, which would check nothing and still pass if console_font_has refused
    // every character.
    EXPECT_GT(had, 200) << "most of code page 437";
    // The three block symbols the pictures are made of.
    for (char32_t c : {U'█', U'░', U'▒'}) EXPECT_TRUE(console_font_has(c));
    // Lat15's lack: the half blocks.
    for (char32_t c : {U'▀', U'▄', U'▌', U'▐', U'▓'}) EXPECT_FALSE(console_font_has(c));
}

// What is wrong with what was sent for a console: a character one of the
// fonts lacks, a bright paper or a colour of 256 or 24 bits; "" when nothing.
static std::string
unfit_for_console(const std::string& o,
                  const std::vector<std::pair<std::string, std::set<char32_t>>>& fonts) {
    // First pass: next_utf8 moves at past each character, and ASCII, escape sequences included, is
    // passed over without a look in the fonts.
    size_t at = 0;
    std::string text;
    while (at < o.size()) {
        long c = next_utf8(o, &at);
        if (c < 0x80) continue;
        for (auto& [name, characters] : fonts)
            if (!characters.count(static_cast<char32_t>(c))) {
                std::string s;
                append_utf8(s, static_cast<char32_t>(c));
                return name + " lacks " + s;
            }
    }
    // Second pass: only sequences of digits and semicolons that end in m set colours, so a clear
    // such as ESC [2J is skipped.
    for (size_t p = o.find("\x1b["); p != std::string::npos; p = o.find("\x1b[", p + 1)) {
        size_t end = o.find_first_not_of("0123456789;", p + 2);
        if (end == std::string::npos || o[end] != 'm') continue;
        // Semicolons at both ends let each parameter be matched whole: 0;38;5;1 becomes ;0;38;5;1;
        // and is caught by ;38;, while a lone 138 becomes ;138; and is not.
        std::string sgr = ";" + o.substr(p + 2, end - p - 2) + ";";
        for (const char* bad : {";38;", ";48;", ";100;", ";101;", ";102;", ";103;", ";104;",
                                ";105;", ";106;", ";107;"})
            if (sgr.find(bad) != std::string::npos) return "SGR " + sgr;
    }
    return "";
}

// The folder is emptied first because copy_file, called without an overwrite option, throws when
// the target exists. Each test needs a name of its own, or one would delete the other's folder.
static std::string run_folder(const std::string& name) {
    fs::path folder = fs::current_path() / "terminal-console" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
    return folder.string();
}

// The cells that show the picture: the full block, a shade or a coloured blank.
static int picture_cells(pty_terminal& t) {
    int n = 0;
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(t.screen, VTermPos{r, c}, &cell);
            uint32_t ch = cell.chars[0];
            // Paper counts only if it is neither the default background nor palette entry 0, so
            // blanks on a black screen are left out; a letter on coloured paper is left out below
            // too.
            bool paper = !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
                         !(VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == 0);
            n += ch == U'█' || ch == U'░' || ch == U'▒' || (paper && (ch == 0 || ch == ' '));
        }
    return n;
}

TEST(terminal_console, the_title_is_drawn_from_what_the_fonts_have) {
    FONTS_OR_SKIP(fonts);
    pty_terminal t(80, 25, answers::plain);
    t.start(build_dir + "/tauluri", run_folder("title"),
            {"TERM=linux", "KOLIKKARI_FRONT_END=terminal"});
    // The result is not looked at here: the count is taken again once the output has settled, and
    // that one decides.
    t.pump_until([&] { return picture_cells(t) > 500; }, 10000);
    t.pump_for(300);
    EXPECT_GT(picture_cells(t), 500) << "the picture fills most of 40 x 25 cells";
    EXPECT_EQ(unfit_for_console(t.output, fonts), "");
    t.send(" ");
    EXPECT_TRUE(t.wait_for_end(10000));
}

TEST(terminal_console, a_conversion_to_its_progress_bar_sends_what_the_fonts_have) {
    FONTS_OR_SKIP(fonts);
    std::vector<std::string> e = {"TERM=linux", "KOLIKKARI_FRONT_END=terminal"};
    constexpr int speed = 5;
    if (!faketime_library.empty()) {
        e.push_back("LD_PRELOAD=" + faketime_library);
        // The program's clock starts at the present time and runs five times as fast. The
        // variables go only into its environment, so the waits below are still in real
        // milliseconds.
        e.push_back("FAKETIME=+0 x" + std::to_string(speed));
        e.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        e.push_back("DONT_FAKE_MONOTONIC=1");
    }
    // Divides the waits that depend on the program's own pace: 2000 + 40000 / 5 is 10000 ms with
    // the faster clock, 42000 ms without.
    int scale = faketime_library.empty() ? 1 : speed;
    pty_terminal t(80, 30, answers::plain);
    t.start(build_dir + "/rahvik", run_folder("conversion"), e);
    ASSERT_TRUE(t.pump_until([&] { return picture_cells(t) > 500; }, 10000));
    t.send(" ");
    ASSERT_TRUE(t.wait_for("File allocation", 10000));
    t.send("\r");
    ASSERT_TRUE(t.wait_for("Paina jotain nappia", 2000 + 40000 / scale)) << t.row_text(0);
    t.send(" ");
    ASSERT_TRUE(t.wait_for("Anna hinta", 10000));
    t.send("55.5\r");
    ASSERT_TRUE(t.wait_for("laskee, mit", 2000 + 15000 / scale));
    t.send("\r");
    ASSERT_TRUE(t.wait_for("Laskenta k", 10000));
    // The bar grows for a while.
    t.pump_for(3000);
    // EXPECT rather than ASSERT, so that after a failure the program is still told to quit, in the
    // middle of its bar.
    EXPECT_EQ(unfit_for_console(t.output, fonts), "");
    t.send("\x1b\x11");
    EXPECT_TRUE(t.wait_for_end(10000));
}
