// kolikkari-drive itself: every command holding and failing, and scripts it
// cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "program_runner.h"

static run_result drive(const std::string& script, const std::string& program = "rahvik") {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", script);
    return run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                              build_path(program) + "'");
}

struct drive_case {
    const char* what;
    const char* script;
    int exit_code;
};

// rahvik starts on its blinking warning (mode 13h, white text on black).
static const drive_case command_cases[] = {
    {"mode holds", "mode 13h\n", 0},
    {"mode fails", "mode 12h\n", 1},
    {"row holds", "row 5 \" File allocation table overloaded.\"\n", 0},
    {"row ignores trailing blanks", "row 5 \" File allocation table overloaded.   \"\n", 0},
    {"row fails", "row 5 \" File allocation table\"\n", 1},
    {"an empty row", "row 1 \"\"\n", 0},
    {"row off the screen", "row 26 \"\"\n", 1},
    {"color holds", "color 5 2 15\n", 0},
    {"color fails", "color 5 2 14\n", 1},
    {"color of a blank cell", "color 1 1 15\n", 1},
    {"pixel holds", "pixel 0 0 0\n", 0},
    {"pixel fails", "pixel 0 0 9\n", 1},
    {"pixel off the screen", "pixel 320 0 0\n", 1},
    {"dac holds", "dac 15 63 63 63\ndac 6 42 21 0\n", 0},
    {"dac fails", "dac 15 0 0 0\n", 1},
    {"run blanks the warning", "run 0.6\nrow 5 \"\"\n", 0},
    {"until holds", "run 0.6\nuntil \"Continue anyway?\"\nrow 6 \" Continue anyway?\"\n", 0},
    {"until fails after 600 seconds", "until \"never shown\"\n", 1},
    {"key ends the warning", "key Enter\nmode 12h\n", 0},
    {"type ends the warning", "type \"x\"\nmode 12h\n", 0},
    {"a named key that yields nothing", "key Ctrl-Break\nmode 13h\n", 0},
    {"clock first", "clock 23:59:59.00\nmode 13h\n", 0},
    {"comments and blank lines", "# a comment\n\n   # another\nmode 13h\n", 0},
};

TEST(script, each_command_holds_or_fails) {
    for (const drive_case& c : command_cases) {
        SCOPED_TRACE(c.what);
        run_result r = drive(c.script);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.exit_code == 1) {
            EXPECT_NE(r.err.find("did not hold"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("screen (mode 13h):\n 1|"), std::string::npos)
                << "the screen's rows follow the failing line";
        }
    }
}

TEST(script, exit_expects_the_code_of_the_ended_program) {
    // tauluri ends on the first key; rahvik never ends by itself.
    EXPECT_EQ(drive("type \" \"\nexit 0\n", "tauluri").exit_code, 0);
    EXPECT_EQ(drive("type \" \"\nexit 1\n", "tauluri").exit_code, 1);
    run_result never = drive("exit 0\n");
    EXPECT_EQ(never.exit_code, 1);
    EXPECT_NE(never.err.find("did not end within 600 seconds"), std::string::npos) << never.err;
}

TEST(script, shot_writes_the_picture_and_the_text_rows) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "shot warning\n");
    run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' --shots '" + folder +
                                      "' test.drive '" + build_path("rahvik") + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string png = read_file(folder + "/warning.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    std::string rows = read_file(folder + "/warning.txt");
    EXPECT_NE(rows.find("\n File allocation table overloaded.\n"), std::string::npos) << rows;
}

static const drive_case unreadable_cases[] = {
    {"unknown command", "jump 5\n", 2},
    {"clock after the first command", "mode 13h\nclock 12:00:00.00\n", 2},
    {"clock badly written", "clock 12:00\n", 2},
    {"clock out of range", "clock 24:00:00.00\n", 2},
    {"text without quotes", "row 5 File\n", 2},
    {"text without a closing quote", "type \"abc\n", 2},
    {"unknown escape", "type \"\\q\"\n", 2},
    {"short hexadecimal escape", "type \"\\x4\"\n", 2},
    {"character outside code page 437", "type \"\xe2\x82\xac\"\n", 2},
    {"unknown key", "key Hyper\n", 2},
    {"F13", "key F13\n", 2},
    {"run without seconds", "run\n", 2},
    {"run with a word", "run soon\n", 2},
    {"negative run", "run -1\n", 2},
    {"unknown mode", "mode 14h\n", 2},
    {"row without a number", "row x \"a\"\n", 2},
    {"color with two numbers", "color 1 2\n", 2},
    {"dac with words", "dac a b c d\n", 2},
    {"exit without a code", "exit\n", 2},
    {"shot without a name", "shot\n", 2},
};

TEST(script, a_script_it_cannot_read_exits_2_before_running) {
    for (const drive_case& c : unreadable_cases) {
        SCOPED_TRACE(c.what);
        run_result r = drive(c.script);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find("test.drive:"), std::string::npos) << r.err;
    }
}

TEST(script, a_missing_script_or_program_exits_2) {
    std::string folder = fresh_folder();
    std::string drive_command = "'" + build_path("kolikkari-drive") + "'";
    EXPECT_EQ(
        run_in(folder, drive_command + " missing.drive '" + build_path("rahvik") + "'").exit_code,
        2);
    write_file(folder + "/ok.drive", "mode 13h\n");
    EXPECT_EQ(run_in(folder, drive_command + " ok.drive ./no-such-program").exit_code, 2);
    EXPECT_EQ(run_in(folder, drive_command + " ok.drive").exit_code, 2);
}
