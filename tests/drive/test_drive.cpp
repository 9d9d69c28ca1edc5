// kolikkari-drive itself: every command holding and failing, scripts and files
// it cannot read, its options and its help.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "program_runner.h"

// Runs the script against one of the built programs in a new folder. The folder holds no title
// picture, which is why rahvik starts on its warning, and the script has a fixed name, so messages
// about it can be expected to start with "test.drive:" and a line number. The single quotes keep
// the shell from splitting paths at blanks.
static run_result drive(const std::string& script, const std::string& program = "rahvik") {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", script);
    return run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                              build_path(program) + "'");
}

// One script and the exit code the driver must give: 0 when every command held, 1 when one did
// not, 2 when the script cannot be read. The field what is only the label shown when a case fails.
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
    {"a key name in lower case", "key enter\nmode 12h\n", 0},
    {"a key name in capitals", "key ENTER\nmode 12h\n", 0},
    {"a ruled key name in lower case", "key f1\nmode 12h\n", 0},
    {"Ctrl-Break in any case", "key cTRL-bREAK\nmode 13h\n", 0},
    {"type ends the warning", "type \"x\"\nmode 12h\n", 0},
    {"a named key that yields nothing", "key Ctrl-Break\nmode 13h\n", 0},
    {"clock first", "clock 23:59:59.00\nmode 13h\n", 0},
    {"comments and blank lines", "# a comment\n\n   # another\nmode 13h\n", 0},
};

// Each case starts the driver and the program anew, so no case sees the screen or the keys of the
// one before.
TEST(script, each_command_holds_or_fails) {
    for (const drive_case& c : command_cases) {
        SCOPED_TRACE(c.what);
        run_result r = drive(c.script);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        // A command that does not hold must also explain itself. The heading below names mode 13h
        // because the failing cases all stop on the warning; a failing case that first leaves that
        // mode would need another heading here.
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
    // The same ending as above with the wrong expectation: the program ends with 0, so asking for
    // 1 is a command that does not hold, not an unreadable script.
    EXPECT_EQ(drive("type \" \"\nexit 1\n", "tauluri").exit_code, 1);
    // No key is sent, so rahvik stays on its warning and the wait for its end runs out.
    run_result never = drive("exit 0\n");
    EXPECT_EQ(never.exit_code, 1);
    EXPECT_NE(never.err.find("did not end within 600 seconds"), std::string::npos) << never.err;
}

// The progress screen reads no keys: of 20 typed there, the ring keeps 15
// and the driver says how many were lost, on the line that typed them.
TEST(script, keys_beyond_a_full_type_ahead_buffer_are_reported_lost) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "key Enter\n"
                                       "until \"Paina jotain nappia niin\"\n"
                                       "type \" \"\n"
                                       "type \"77\\r\"\n"
                                       "run 5.1\n"
                                       "key Enter\n"
                                       "run 3\n"
                                       "type \"abcdefghijklmnopqrst\"\n"
                                       "type \"u\"\n");
    run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                                      build_path("rahvik") + "'");
    // Lost keys are a warning only: the script still counts as held.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "kolikkari-drive: line 8: the type-ahead buffer was full, 5 key(s) lost\n"
                     "kolikkari-drive: line 9: the type-ahead buffer was full, 1 key(s) lost\n");
}

TEST(script, shot_writes_the_picture_and_the_text_rows) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "shot warning\n");
    run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' --shots '" + folder +
                                      "' test.drive '" + build_path("rahvik") + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string png = read_file(folder + "/warning.png");
    // Stops the test on an empty or stunted file, since substr throws when its start lies beyond
    // the end. The signature of a PNG has 8 bytes, with the letters PNG at offsets 1 to 3.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    std::string rows = read_file(folder + "/warning.txt");
    // The line ends on both sides prove that the row stands alone on its line, with its leading
    // blank kept and its trailing blanks gone.
    EXPECT_NE(rows.find("\n File allocation table overloaded.\n"), std::string::npos) << rows;
}

// Each script breaks one rule of the language: an unknown word, a missing or malformed argument, a
// value out of range, or a clock that is not the first command. A mistake here gives 2, where a
// well-formed command about a place off the screen, such as row 26, gives 1.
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
        // The script's name in the message shows that the 2 comes from reading the script and not
        // from a program that failed to start, which gives 2 as well.
        EXPECT_NE(r.err.find("test.drive:"), std::string::npos) << r.err;
    }
}

// Three ways to lack something: a script that does not exist, a program path that does not exist,
// and no program named. The second and third use a script that is valid, so that only the program
// can be the cause.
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

// These arguments have the right shape but name nothing usable. 99999999999 is more than a 32-bit
// int can hold, so a plain conversion would overflow. A shot name becomes NAME.png and NAME.txt,
// and a path that is empty or ends in a slash, a dot or two dots leaves no file name to add those
// endings to.
static const drive_case unreadable_argument_cases[] = {
    {"a function key number too large for any number type", "key F99999999999\n", 2},
    {"an empty shot name", "shot \"\"\n", 2},
    {"a quoted shot name", "shot \"title\"\n", 2},
    {"a shot name that is a folder", "shot pictures/\n", 2},
    {"shot .", "shot .\n", 2},
    {"shot ..", "shot ..\n", 2},
    {"a shot name that ends in ..", "shot pictures/..\n", 2},
    {"the root folder", "shot /\n", 2},
};

TEST(script, arguments_that_name_nothing_are_script_errors) {
    for (const drive_case& c : unreadable_argument_cases) {
        SCOPED_TRACE(c.what);
        run_result r = drive(c.script);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_EQ(r.err.rfind("test.drive:1: ", 0), 0u) << r.err;
        // Exactly one line end: the error is told once, with no usage text or second message after
        // it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(script, shot_takes_an_absolute_path_as_well_as_a_name) {
    std::string folder = fresh_folder(), elsewhere = fresh_folder();
    // No --shots option is given here, so the absolute path alone decides where the picture and
    // the text go. The last check makes sure that nothing was written to the working folder as
    // well.
    write_file(folder + "/test.drive", "shot " + elsewhere + "/warning\n");
    run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                                      build_path("rahvik") + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(elsewhere + "/warning.png").substr(1, 3), "PNG");
    EXPECT_NE(read_file(elsewhere + "/warning.txt").find("File allocation table"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/warning.png"));
}

// ---------------------------------------------------------------- files that are no script

// Comment lines of 64 bytes each, filling bytes in all.
static std::string comments(size_t bytes) {
    // One mark, 62 letters and a line end make the 64 bytes.
    std::string line = "#" + std::string(62, 'x') + "\n", text;
    while (text.size() + line.size() <= bytes) text += line;
    // What is left over is filled with line ends, which read as blank lines: for 1048577 bytes,
    // 16384 comment lines give 1048576 and one line end gives the last byte.
    return text + std::string(bytes - text.size(), '\n');
}

// A script given by its bytes, with the start of the message it must cause. The script is a
// std::string because it may hold a NUL, where a plain C string would end.
struct file_case {
    const char* what;
    std::string script;
    int exit_code;
    const char* message; // the one line on standard error, from its start
};

TEST(script_file, too_large_or_with_too_long_a_line_is_refused) {
    // Each limit is tried at its last allowed value and one byte beyond. A line's length leaves
    // out its line end: the mark and 4095 letters make 4096, which passes. The scripts with a NUL
    // give their length, 17 and 13 bytes, because a std::string made from the bare literal would
    // stop at that NUL and the case would test nothing.
    const file_case cases[] = {
        {"1 MiB", comments(1 << 20), 0, ""},
        {"one byte over 1 MiB", comments((1 << 20) + 1), 2,
         "kolikkari-drive: test.drive is longer than a script may be"},
        {"a line of 4096 bytes", "#" + std::string(4095, 'x') + "\nmode 13h\n", 0, ""},
        {"a line of 4097 bytes", "mode 13h\n#" + std::string(4096, 'x') + "\n", 2,
         "test.drive:2: the line is longer than 4096 bytes"},
        {"a last line of 4097 bytes without a line end", "#" + std::string(4096, 'x'), 2,
         "test.drive:1: the line is longer than 4096 bytes"},
        // Read as far as the NUL, "exit 0" would hold where it should not.
        {"a NUL byte after a command", std::string("exit 0\0 and more\n", 17), 2,
         "test.drive:1: the line holds a NUL byte\n"},
        {"a NUL byte in a comment on line 2", std::string("mode 13h\n# \0\n", 13), 2,
         "test.drive:2: the line holds a NUL byte\n"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = drive(c.script);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        // An accepted script has an empty message, which matches at the start of any text; there
        // the count of lines in the next check is what demands silence.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.exit_code == 0 ? 0 : 1) << r.err;
    }
}

// Neither of these can be judged by its name or size beforehand. Both messages are compared whole,
// including the limit of 1048576 bytes, which is 1 << 20.
TEST(script_file, a_folder_or_an_endless_device_is_refused) {
    std::string folder = fresh_folder();
    ASSERT_EQ(mkdir((folder + "/scripts").c_str(), 0755), 0);
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"scripts", "kolikkari-drive: cannot read scripts: Is a directory\n"},
        // Read only as far as the limit: a whole read would never end.
        {"/dev/zero", "kolikkari-drive: /dev/zero is longer than a script may be (1048576 "
                      "bytes)\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        // If the driver did read without end, timeout would stop it after 30 seconds with exit
        // code 124, and the test would fail instead of hanging.
        run_result r = run_in(folder, "timeout 30 '" + build_path("kolikkari-drive") + "' " +
                                          c.script + " '" + build_path("rahvik") + "'");
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(r.err, c.message);
    }
}

// ---------------------------------------------------------------- options

TEST(options, help_version_and_unknown_options) {
    std::string folder = fresh_folder();
    std::string drive_command = "'" + build_path("kolikkari-drive") + "'";
    run_result help = run_in(folder, drive_command + " --help");
    EXPECT_EQ(help.exit_code, 0);
    // Help that was asked for goes to standard output with exit code 0. The similar usage text for
    // a wrong call, further down, goes to standard error with 2.
    EXPECT_EQ(help.out.rfind("Usage: kolikkari-drive [--shots DIR] [--record FILE] [--console]\n"
                             "                       SCRIPT PROGRAM [ARGUMENT...]\n",
                             0),
              0u)
        << help.out;
    // A terminal of 80 columns shows every line whole.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        size_t columns = 0;
        // Counts characters, not bytes: in UTF-8 every byte after a character's first has the form
        // 10xxxxxx, which the mask turns into 0x80. The two bytes C3 A4 of one letter count as one
        // column.
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
    // The line end, the two blanks and the blank after the name make sure that the option has an
    // entry of its own in the list; its mention in the usage line would not match.
    for (const char* option : {"--shots DIR", "--record FILE", "--console", "--help", "--version"})
        EXPECT_NE(help.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    EXPECT_EQ(help.err, "");

    // Options count from the left: the first that decides, decides.
    EXPECT_EQ(run_in(folder, drive_command + " --help --bogus").out, help.out);
    // /dev/full can be opened, but every write to it fails for want of space. The driver must
    // notice this and say so in one line instead of ending with 0.
    run_result full = run_in(folder, "{ " + drive_command + " --help >/dev/full; }");
    EXPECT_EQ(full.exit_code, 2) << "help that cannot be written is a failure";
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;

    // a.drive does not exist in this folder, yet the usage text is expected: the missing PROGRAM
    // is noticed before the script is opened.
    run_result bare = run_in(folder, drive_command + " a.drive");
    EXPECT_EQ(bare.exit_code, 2);
    EXPECT_EQ(bare.err, "usage: kolikkari-drive [--shots DIR] [--record FILE] [--console]\n"
                        "                       SCRIPT PROGRAM [ARGUMENT...]\n");

    run_result version = run_in(folder, drive_command + " --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "kolikkari-drive (Kolikkari) " KOLIKKARI_VERSION "\n");

    // Unknown options, a value for an option that takes none, and options whose value is missing
    // or empty. "--bogus --help" is the reverse of the order tried above: the unknown option now
    // comes first, so no help may appear on standard output.
    for (const char* wrong :
         {"--bogus a.drive rahvik", "-x a.drive rahvik", "--bogus --help", "--help=yes", "--shots",
          "--shots= a.drive rahvik", "--record", "--record= a.drive rahvik"}) {
        SCOPED_TRACE(wrong);
        run_result r = run_in(folder, drive_command + " " + wrong);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kolikkari-drive: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Without the backquotes of the README and the blanks at either end.
static std::string plain(std::string s) {
    // Backquotes go first, so that blanks just inside them reach the ends and are trimmed too: "`
    // x `" becomes "x". Blanks within the text stay.
    std::erase(s, '`');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

using command_rows = std::vector<std::pair<std::string, std::string>>;

// --help's commands, syntax and meaning. Rows start with the syntax two
// blanks in; a wrapped meaning goes on below it, further in.
static command_rows help_commands() {
    // Collects the entries between the line that starts with "Commands" and the next empty line.
    // An unexpected line is reported and ends the parsing early with what was found so far.
    // ADD_FAILURE is used for that because the ASSERT macros return without a value and do not
    // compile in a function that returns one.
    command_rows help;
    std::istringstream out(
        run_in(fresh_folder(), "'" + build_path("kolikkari-drive") + "' --help").out);
    bool in_commands = false;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("Commands", 0) == 0) {
            in_commands = true;
        } else if (!in_commands || line.empty()) {
            // Outside the section this leaves the flag false; inside it, only an empty line gets
            // here and clears the flag.
            in_commands = in_commands && !line.empty();
        } else if (line.rfind("   ", 0) == 0) {
            // A continued meaning needs an entry to join, and back() on an empty vector is
            // undefined. The test for three blanks has to come before the one for an entry, as
            // both kinds of line start with two.
            if (help.empty()) {
                ADD_FAILURE() << line;
                return help;
            }
            help.back().second += " " + plain(line);
        } else {
            // The search starts after the two leading blanks, which would otherwise be taken for
            // the gap. In "  ab  cd" the gap is at 4, the syntax is the 2 characters from 2 on,
            // and plain strips the blanks left before "cd".
            size_t gap = line.find("  ", 2);
            if (gap == std::string::npos) {
                ADD_FAILURE() << line;
                return help;
            }
            help.push_back({plain(line.substr(2, gap - 2)), plain(line.substr(gap))});
        }
    }
    return help;
}

// The script language is a public interface: every command of it is in the help.
TEST(options, the_help_shows_every_command_of_the_language) {
    // Only the first word of each syntax is kept, and the set drops the order and any repeats.
    // Comparing whole sets fails for a command missing from the help as well as for an extra one,
    // so a new command has to be added to the list below.
    std::set<std::string> verbs;
    for (auto& [syntax, meaning] : help_commands())
        verbs.insert(syntax.substr(0, syntax.find(' ')));
    EXPECT_EQ(verbs, (std::set<std::string>{"clock", "type", "key", "run", "until", "row", "color",
                                            "mode", "pixel", "dac", "shot", "exit"}));
}

// The README's table of commands is what users read; it must say what --help
// says, row for row.
TEST(options, the_readme_table_of_commands_is_the_help_text) {
    command_rows readme;
    std::istringstream in(read_file(std::string(KOLIKKARI_SOURCE_DIR) + "/README.md"));
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "| command | meaning |") {
            in_table = true;
        } else if (in_table && line.rfind("|---", 0) == 0) {
        } else if (in_table && line.rfind("| ", 0) == 0) {
            // The first " | " parts the two cells, so a syntax must not contain one itself.
            size_t middle = line.find(" | ");
            ASSERT_NE(middle, std::string::npos) << line;
            ASSERT_EQ(line.substr(line.size() - 2), " |") << line;
            // In "| `run` | wait |", 16 characters long, middle is 7: the syntax is the 5
            // characters from 2 on, and the meaning is the 16 - 2 - 7 - 3 = 4 characters from 10
            // on.
            readme.push_back({plain(line.substr(2, middle - 2)),
                              plain(line.substr(middle + 3, line.size() - 2 - middle - 3))});
        } else {
            // Any other line ends the table, so rows of other tables in the README are not
            // collected.
            in_table = false;
        }
    }
    command_rows help = help_commands();
    // Two empty lists would compare equal, and the test would pass without having compared
    // anything.
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(readme, help);
}

// The manual page's SCRIPT section, as mandoc sets it with lines long enough
// for a whole paragraph each: an entry is its syntax seven blanks in, and its
// meaning as a sentence on the next line, or on the same one after a short
// syntax.
TEST(options, the_manual_page_lists_the_commands_of_the_help) {
    std::string page = std::string(KOLIKKARI_SOURCE_DIR) + "/packaging/kolikkari-drive.1";
    run_result r = run_in(fresh_folder(), "mandoc -T ascii -O width=1000 '" + page + "'");
    ASSERT_EQ(r.exit_code, 0) << "mandoc (build.sh installs it): " << r.err;
    std::string text;
    for (size_t i = 0; i < r.out.size(); ++i) {
        // Bold r comes as r, backspace, r, and an underlined one as underscore, backspace, r.
        // Skipping the character and the backspace leaves the last one, which the next pass
        // copies.
        if (i + 1 < r.out.size() && r.out[i + 1] == '\b') { // bold and underline overstrike
            ++i;
            continue;
        }
        text += r.out[i];
    }
    std::vector<std::string> section;
    std::istringstream in(text);
    bool in_script = false;
    for (std::string line; std::getline(in, line);) {
        // A line that starts in the first column is a heading or the page's header or footer, so
        // each one either opens the SCRIPT section or closes it.
        if (!line.empty() && line[0] != ' ')
            in_script = line == "SCRIPT";
        else if (in_script && !line.empty())
            section.push_back(line);
    }
    ASSERT_FALSE(section.empty()) << text;
    // Without this the opening paragraph's first word could be counted as a command below.
    section.erase(section.begin()); // the paragraph before the entries
    // The help writes a meaning as a bare phrase; the page has it with a capital letter and a full
    // stop. The cast to unsigned char is needed because toupper is undefined for negative values
    // other than EOF.
    auto sentence_of = [](std::string meaning) {
        meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
        return meaning + ".";
    };
    std::set<std::string> man_verbs, help_verbs;
    // Exactly seven blanks mark an entry; a meaning is set further in. Where the syntax is a
    // single word the search finds no blank, and the huge count that results makes substr take the
    // rest of the line.
    for (size_t i = 0; i < section.size(); ++i)
        if (section[i].rfind("       ", 0) == 0 && section[i][7] != ' ')
            man_verbs.insert(section[i].substr(7, section[i].find(' ', 7) - 7));
    for (auto& [syntax, meaning] : help_commands()) {
        SCOPED_TRACE(syntax);
        help_verbs.insert(syntax.substr(0, syntax.find(' ')));
        std::string tag = "       " + syntax;
        // The syntax must be followed by a blank or the line's end, otherwise a short syntax would
        // also match an entry whose first word merely begins with it.
        auto entry = std::find_if(section.begin(), section.end(), [&](const std::string& line) {
            return line.rfind(tag, 0) == 0 &&
                   (line.size() == tag.size() || line[tag.size()] == ' ');
        });
        ASSERT_NE(entry, section.end()) << "no entry in the manual page";
        std::string body = plain(entry->substr(tag.size()));
        // Nothing after the syntax means that the meaning stands on the next line. The check
        // against the end keeps entry[1] inside the section.
        if (body.empty() && entry + 1 != section.end()) body = plain(entry[1]);
        EXPECT_EQ(body, sentence_of(meaning));
    }
    // The loop above finds commands that the page lacks; this finds entries on the page that the
    // help does not have.
    EXPECT_EQ(man_verbs, help_verbs);
}

// ---------------------------------------------------------------- --console

// The viewer on a truncated title picture ends with a run-time error report.
// With --console it then asks for a key and waits for it; without, it ends at
// once, also when the driver runs on a terminal.
TEST(options, with_console_a_run_time_error_waits_for_a_key) {
    const std::string drive_command = "'" + build_path("kolikkari-drive") + "'";
    const std::string arguments = " test.drive '" + build_path("tauluri") + "'";
    // The prompt must still be there, in the same mode, after 30 more seconds without a key; only
    // the blank typed then lets the program return to text mode and end with 0.
    const char* waits = "until \"Hit any key to return to system\"\n"
                        "run 30\n"
                        "mode 13h\n"
                        "until \"Hit any key to return to system\"\n"
                        "type \" \"\n"
                        "mode text\n"
                        "exit 0\n";
    const char* ends = "mode text\nexit 0\n";
    // In the third case script(1) runs the driver on a pseudo-terminal: -c gives the command, -e
    // passes on its exit code and -q drops script's own messages. The driver's quoted paths sit
    // inside the double quotes of that command.
    const struct {
        const char* what;
        std::string command;
        const char* script;
    } cases[] = {
        {"--console", drive_command + " --console" + arguments, waits},
        {"without it", drive_command + arguments, ends},
        {"without it, on a terminal", "script -qec \"" + drive_command + arguments + "\" /dev/null",
         ends},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = fresh_folder();
        // The first 2000 bytes keep the start of the picture, so the file is found and opened but
        // ends too early. Without any file the program would not get as far as this error.
        write_file(folder + "/rahvik.gif", read_file(build_path("rahvik.gif")).substr(0, 2000));
        write_file(folder + "/test.drive", c.script);
        run_result r = run_in(folder, c.command);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        // Both outputs are searched together because on a pseudo-terminal the error output arrives
        // on standard output too.
        EXPECT_NE((r.out + r.err).find("Illegal function call in module TAULURI  at address "),
                  std::string::npos)
            << r.out << r.err;
    }
}

// ---------------------------------------------------------------- programs that never join

// A program that is no Kolikkari program never takes a slot on the machine:
// the driver says why at once when it ends, within seconds when it runs on.
TEST(program, one_that_ends_without_joining_the_machine_is_named_with_its_end) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "mode 13h\n");
    // The shell sends itself SIGTERM, which is signal 15, so that this program ends by a signal
    // and has no exit code to report.
    write_file(folder + "/signalled", "#!/bin/sh\nkill -TERM $$\n");
    chmod((folder + "/signalled").c_str(), 0755);
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"/bin/true", "kolikkari-drive: /bin/true ended with exit code 0 without joining the "
                      "machine (is it a Kolikkari program?)\n"},
        {"/bin/false", "kolikkari-drive: /bin/false ended with exit code 1 without joining the "
                       "machine (is it a Kolikkari program?)\n"},
        {"./signalled", "kolikkari-drive: ./signalled was ended by signal 15 without joining the "
                        "machine (is it a Kolikkari program?)\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The time limit turns a driver that waits for ever into a failed case.
        run_result r = run_in(folder, "timeout 30 '" + build_path("kolikkari-drive") +
                                          "' test.drive " + c.program);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(program, one_that_runs_on_without_joining_is_stopped_after_5_seconds) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "mode 13h\n");
    // The shell notes its process number and is then replaced by sleep, which keeps that number.
    // Without exec the file would name the shell while the sleep went on as a child.
    write_file(folder + "/sleeper", "#!/bin/sh\necho $$ >pid\nexec sleep 100\n");
    chmod((folder + "/sleeper").c_str(), 0755);
    run_result r =
        run_in(folder, "timeout 30 '" + build_path("kolikkari-drive") + "' test.drive ./sleeper");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kolikkari-drive: ./sleeper did not join the machine within 5 seconds (is "
                     "it a Kolikkari program?); it was stopped\n");
    pid_t pid = std::stoi(read_file(folder + "/pid"));
    // Signal 0 is not delivered; kill only tells whether the process exists. One that has ended
    // but was not waited for still exists, so -1 also shows that the driver collected it.
    EXPECT_EQ(kill(pid, 0), -1) << "the program is left running";
}

// A mistyped key name is refused with the name, and the nearest one when it
// is a near miss; the start of the message stays "unknown key".
TEST(script, an_unknown_key_name_suggests_the_nearest) {
    // Near misses in either case get the name as the driver spells it, also inside a combination
    // such as Ctrl-Brake. "Hyper" and "X" are close to no name and get no suggestion. Each message
    // ends with the script's line as it was written.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"key Entr", "test.drive:1: unknown key \"Entr\"; did you mean Enter?: key Entr\n"},
        {"key entre", "test.drive:1: unknown key \"entre\"; did you mean Enter?: key entre\n"},
        {"key PgDown", "test.drive:1: unknown key \"PgDown\"; did you mean PgDn?: key PgDown\n"},
        {"key Ctrl-Brake",
         "test.drive:1: unknown key \"Ctrl-Brake\"; did you mean Ctrl-Break?: key Ctrl-Brake\n"},
        {"key backspce",
         "test.drive:1: unknown key \"backspce\"; did you mean Backspace?: key backspce\n"},
        {"key Hyper", "test.drive:1: unknown key \"Hyper\": key Hyper\n"},
        {"key X", "test.drive:1: unknown key \"X\": key X\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        run_result r = drive(std::string(c.line) + "\n");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.message);
    }
}

// ---------------------------------------------------------------- the program and its arguments

TEST(program, a_name_without_a_slash_is_looked_for_on_path) {
    std::string folder = fresh_folder();
    // No title picture: rahvik starts on its warning.
    write_file(folder + "/test.drive", "row 5 \" File allocation table overloaded.\"\n");
    std::string drive_command = "'" + build_path("kolikkari-drive") + "' test.drive ";
    // Cuts the program's name off its path, which leaves the folder to put on PATH: /b/rahvik
    // gives /b.
    std::string build_folder = build_path("rahvik").substr(0, build_path("rahvik").rfind('/'));
    run_result found =
        run_in(folder, "PATH='" + build_folder + "':\"$PATH\" " + drive_command + "rahvik");
    EXPECT_EQ(found.exit_code, 0) << found.err;

    // The file is never given its execute bit. With a slash in the name that shows as a refused
    // permission; without one, the file is simply not found on PATH.
    write_file(folder + "/not-executable", "#!/bin/sh\n");
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"no-such-kolikkari-program",
         "kolikkari-drive: cannot run no-such-kolikkari-program: no such program on PATH\n"},
        {"./no-such-program",
         "kolikkari-drive: cannot run ./no-such-program: No such file or directory\n"},
        {"./not-executable", "kolikkari-drive: cannot run ./not-executable: Permission denied\n"},
        // The current folder is not on PATH unless PATH says so, as in a shell.
        {"not-executable", "kolikkari-drive: cannot run not-executable: no such program on PATH\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.program);
        // This PATH leaves out both the test's folder and the build folder, so names without a
        // slash can be found only among the system's programs.
        run_result r = run_in(folder, "PATH=/usr/bin:/bin " + drive_command + c.program);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.message);
    }
}

// tauluri FILE shows FILE: the words after PROGRAM are its arguments.
TEST(program, the_words_after_it_are_its_arguments) {
    std::string folder = fresh_folder();
    // The blank in the name checks that the argument reaches the program in one piece; split in
    // two, it would name files that do not exist.
    write_file(folder + "/other name.gif", read_file(build_path("rahvik.gif")));
    // The pixel is a point of the picture, so the script holds only if the named file was really
    // shown. The key then ends the program, and the last two commands check the screen and exit
    // code it leaves.
    write_file(folder + "/test.drive",
               "mode 13h\npixel 238 108 225\ntype \"x\"\nmode text\nexit 0\n");
    run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                                      build_path("tauluri") + "' 'other name.gif'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Rules out that the program found the picture under its usual name, without looking at its
    // argument.
    EXPECT_FALSE(std::filesystem::exists(folder + "/rahvik.gif"));
    // Options after PROGRAM are the program's, not the driver's.
    run_result version = run_in(folder, "'" + build_path("kolikkari-drive") + "' test.drive '" +
                                            build_path("tauluri") + "' --version");
    // tauluri prints its own version and ends with 0, but it never joined the machine, so the
    // driver still fails with 2.
    EXPECT_EQ(version.exit_code, 2);
    EXPECT_EQ(version.out.rfind("tauluri", 0), 0u) << version.out;
    EXPECT_NE(version.err.find("ended with exit code 0 without joining the machine"),
              std::string::npos)
        << version.err;
}

// ---------------------------------------------------------------- the shots folder

// A --shots folder that cannot take the script's shots is refused before the
// program starts: the shot at the end of a long wait is never reached.
TEST(options, a_shots_folder_that_cannot_be_written_is_refused_first) {
    std::string folder = fresh_folder();
    // The shot comes only after 36000 seconds, ten hours. The folder has to be checked before that
    // wait for the refusal to be of any use.
    write_file(folder + "/test.drive", "run 36000\nshot late\n");
    write_file(folder + "/no-shot.drive", "mode 13h\n");
    write_file(folder + "/a-file", "");
    ASSERT_EQ(mkdir((folder + "/read-only").c_str(), 0555), 0);
    struct shots_case {
        const char* folder;
        const char* message;
    };
    // A file in place of the folder gets the driver's own words; a path that leads through a file
    // gets the system's. It is a vector because the last case is added only when it can fail.
    std::vector<shots_case> cases = {
        {"missing", "kolikkari-drive: --shots missing: No such file or directory\n"},
        {"a-file", "kolikkari-drive: --shots a-file: not a folder\n"},
        {"a-file/inside", "kolikkari-drive: --shots a-file/inside: Not a directory\n"},
    };
    if (geteuid() != 0) // root writes anywhere
        cases.push_back({"read-only", "kolikkari-drive: --shots read-only: Permission denied\n"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.folder);
        run_result r = run_in(folder, "'" + build_path("kolikkari-drive") + "' --shots " +
                                          c.folder + " test.drive '" + build_path("rahvik") + "'");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.message);
    }
    // A script without a shot may name a folder it cannot write into.
    run_result reads =
        run_in(folder, "'" + build_path("kolikkari-drive") + "' --shots read-only no-shot.drive '" +
                           build_path("rahvik") + "'");
    EXPECT_EQ(reads.exit_code, 0) << reads.err;
    // A folder that does not exist is refused even when the script takes no shot. Only the check
    // for write permission depends on there being one.
    EXPECT_EQ(run_in(folder, "'" + build_path("kolikkari-drive") +
                                 "' --shots missing no-shot.drive '" + build_path("rahvik") + "'")
                  .exit_code,
              2);
}
