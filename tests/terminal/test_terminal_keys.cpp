// The bytes a terminal sends, as PC keys: every key the front end reads,
// against the PC's codes written out as numbers.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

#include "terminal_keys.h"

// Feeds byte strings through the terminal key reader and compares what comes out, written as text,
// with PC character and scan codes. Most tests run the bytes through a fresh key_reader, turn the
// resulting inputs into one string and compare the whole of it, so an extra, missing or misplaced
// key fails too. Tests of split reads, waits and locales hold their own reader, because unfinished
// bytes and the answers_awaited flag stay in it between calls. end_pending_escape stands in for
// the clock: no test really sleeps, it is called where the front end's wait would run out.
static std::vector<terminal_input> keys_of(const std::string& bytes, bool wait_ran_out = false) {
    key_reader reader;
    std::vector<terminal_input> out;
    read_keys(reader, bytes.data(), bytes.size(), out);
    if (wait_ran_out) end_pending_escape(reader, out);
    return out;
}

// Writes each key as [kind:ascii:scan] in decimal, so Up is [0:0:72], and joins them in order. No
// input gives "", which is how the tests say that bytes made no key.
static std::string text_of(const std::vector<terminal_input>& keys) {
    std::string s;
    for (const terminal_input& k : keys) {
        // Switching off is not a key, so its key fields are left out of the text.
        if (k.kind == input_kind::switch_off) {
            s += "[off]";
            continue;
        }
        s += "[" + std::to_string(static_cast<int>(k.key.kind)) + ":" +
             std::to_string(k.key.ascii) + ":" + std::to_string(k.key.scan) + "]";
    }
    return s;
}

// A key with a character code and a scan code, as text_of writes it.
static std::string code(int ascii, int scan) {
    return "[0:" + std::to_string(ascii) + ":" + std::to_string(scan) + "]";
}

// A typed character: its code page byte, no scan code.
static std::string character(int b) {
    return code(b, 0);
}

const std::string ctrl_break = "[2:0:0]";
const std::string esc = code(27, 1);

TEST(terminal_keys, sequences_and_control_bytes_give_the_named_keys) {
    // The modifier after the semicolon chooses the scan code: 5 turns Left, 75, into Ctrl-Left,
    // 115, while 2 leaves Up at 72. Control letters carry a scan code as well, unlike typed
    // characters, whose scan code is 0.
    const struct {
        const char* bytes;
        const char* name;
        std::string key;
    } cases[] = {
        {"\r", "Enter", code(13, 28)},
        {"\x7f", "Backspace", code(8, 14)},
        {"\b", "Backspace", code(8, 14)},
        {"\t", "Tab", code(9, 15)},
        {"\x1b[Z", "Shift-Tab", code(0, 15)},
        {"\x1b[A", "Up", code(0, 72)},
        {"\x1bOB", "Down", code(0, 80)},
        {"\x1b[C", "Right", code(0, 77)},
        {"\x1b[D", "Left", code(0, 75)},
        {"\x1b[H", "Home", code(0, 71)},
        {"\x1b[F", "End", code(0, 79)},
        {"\x1b[1~", "Home", code(0, 71)},
        {"\x1b[4~", "End", code(0, 79)},
        {"\x1bOH", "Home", code(0, 71)},
        {"\x1b[2~", "Ins", code(0, 82)},
        {"\x1b[3~", "Del", code(0, 83)},
        {"\x1b[5~", "PgUp", code(0, 73)},
        {"\x1b[6~", "PgDn", code(0, 81)},
        {"\x1b[1;5D", "Ctrl-Left", code(0, 115)},
        {"\x1b[1;5C", "Ctrl-Right", code(0, 116)},
        {"\x1b[1;5H", "Ctrl-Home", code(0, 119)},
        {"\x1b[4;5~", "Ctrl-End", code(0, 117)},
        {"\x1b[1;2A", "Up", code(0, 72)},
        {"\x1bOP", "F1", code(0, 59)},
        {"\x1bOS", "F4", code(0, 62)},
        {"\x1b[[A", "F1", code(0, 59)},
        {"\x1b[[E", "F5", code(0, 63)},
        {"\x1b[15~", "F5", code(0, 63)},
        {"\x1b[17~", "F6", code(0, 64)},
        {"\x1b[21~", "F10", code(0, 68)},
        {"\x1b[23~", "F11", code(0, 133)},
        {"\x1b[24~", "F12", code(0, 134)},
        {"\x03", "Ctrl-C", code(3, 46)},
        {"\x01", "Ctrl-A", code(1, 30)},
        {"\x1a", "Ctrl-Z", code(26, 44)},
        {"\x1bx", "Alt-X", code(0, 45)},
        {"\x1bQ", "Alt-Q", code(0, 16)},
        {"\x1c", "Ctrl-Break", ctrl_break},
    };
    for (auto& c : cases) EXPECT_EQ(text_of(keys_of(c.bytes)), c.key) << c.name;
}

TEST(terminal_keys, characters_arrive_in_code_page_437) {
    EXPECT_EQ(text_of(keys_of("a")), character('a'));
    // Two UTF-8 bytes, C3 A4, must become the single key [0:132:0], not one key for each byte.
    EXPECT_EQ(text_of(keys_of("ä")), character(0x84));
    EXPECT_EQ(text_of(keys_of("ö")), character(0x94));
    EXPECT_EQ(text_of(keys_of("Ä")), character(0x8E));
    EXPECT_EQ(text_of(keys_of("5.5")), character('5') + character('.') + character('5'));
    EXPECT_EQ(text_of(keys_of("€")), "") << "a character the code page lacks gives no key";
}

TEST(terminal_keys, a_lone_escape_is_esc_once_the_wait_runs_out) {
    EXPECT_EQ(text_of(keys_of("\x1b")), "") << "it may still become a sequence";
    EXPECT_EQ(text_of(keys_of("\x1b", true)), esc);
    // The second ESC does not join the first as an Alt key; both come out.
    EXPECT_EQ(text_of(keys_of("\x1b\x1b", true)), esc + esc);
    // ESC O may begin a function key such as F1, ESC O P, so it becomes Alt-O only when nothing
    // follows in time.
    EXPECT_EQ(text_of(keys_of("\x1bO", true)), code(0, 24));
    // A sequence cut short by the wait is dropped, not typed.
    EXPECT_EQ(text_of(keys_of("\x1b[1;", true)), "");
}

TEST(terminal_keys, a_sequence_split_over_two_reads_is_one_key) {
    key_reader reader;
    std::vector<terminal_input> out;
    read_keys(reader, "\x1b[", 2, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(keys_pending(reader));
    // The A completes the sequence begun in the first read, and C3 is left as half a character for
    // the third read to finish.
    read_keys(reader, "A\xc3", 2, out);
    read_keys(reader, "\xa4", 1, out);
    EXPECT_EQ(text_of(out), code(0, 72) + character(0x84));
    EXPECT_FALSE(keys_pending(reader));
}

// CSI R is F3 only without a row: a cursor report on any other row is no key.
TEST(terminal_keys, csi_r_is_f3_only_as_f3_is_sent) {
    const struct {
        const char* bytes;
        std::string key;
    } cases[] = {
        {"\x1b[R", code(0, 61)},        // F3
        {"\x1b[1R", code(0, 61)},       // F3, its 1 written out
        {"\x1b[;2R", code(0, 86)},      // Shift-F3, the 1 left out
        {"\x1b[1;2R", code(0, 86)},     // Shift-F3
        {"\x1b[1;5R", code(0, 96)},     // Ctrl-F3
        {"\x1b[1;3R", code(0, 106)},    // Alt-F3
        {"\x1b[2;5R", ""},              // the cursor at row 2, column 5
        {"\x1b[24;80R", ""},            // at row 24, column 80
        {"\x1b[12R", ""},               // a row alone
        {"\x1b[0;0R", ""},              // a row no terminal has
        {"\x1b[999999;1R", ""},         // nor this one
        {"\x1b[2;5Rx", character('x')}, // the key after a report
    };
    for (auto& c : cases) EXPECT_EQ(text_of(keys_of(c.bytes)), c.key) << c.bytes + 1;
}

TEST(terminal_keys, ctrl_alt_q_switches_off_and_answers_are_no_keys) {
    EXPECT_EQ(text_of(keys_of("\x1b\x11")), "[off]");
    // The terminal's answers to the front end's questions, arriving late.
    EXPECT_EQ(text_of(keys_of("\x1b[?62;4c")), "");
    EXPECT_EQ(text_of(keys_of("\x1b_Gi=31;OK\x1b\\")), "");
    // The answer ends at its c, so the x right behind it is typed as usual.
    EXPECT_EQ(text_of(keys_of("\x1b[?62;4cx")), character('x'));
}

// Bytes that come one by one, gap_ms apart: the front end ends a wait that
// is shorter than the gap before the next byte comes.
static std::string keys_of_slow(const std::string& bytes, bool answers_awaited, int gap_ms) {
    key_reader reader;
    reader.answers_awaited = answers_awaited;
    std::vector<terminal_input> out;
    for (char b : bytes) {
        read_keys(reader, &b, 1, out);
        // The wait is asked for after every byte, since it depends on what the reader now holds;
        // -1 means no time limit, and the check for 0 or more keeps such input from being ended.
        int wait = pending_wait_ms(reader);
        if (wait >= 0 && wait < gap_ms) end_pending_escape(reader, out);
    }
    return text_of(out);
}

TEST(terminal_keys, a_late_answer_is_no_key_however_slowly_it_comes) {
    for (const char* answer : {"\x1b[?62;4;22c", "\x1b[6;16;8t", "\x1b_Gi=31;OK\x1b\\"}) {
        // Skips the ESC, which would disturb the terminal that shows the trace.
        SCOPED_TRACE(answer + 1);
        // Once its ESC is followed by the next byte, nothing of it is a key.
        key_reader reader;
        std::vector<terminal_input> out;
        read_keys(reader, answer, 2, out);
        EXPECT_EQ(pending_wait_ms(reader), -1) << "a begun answer waits for its end";
        read_keys(reader, answer + 2, std::strlen(answer) - 2, out);
        EXPECT_EQ(text_of(out), "");
        EXPECT_FALSE(keys_pending(reader));
        EXPECT_EQ(keys_of_slow(answer, true, 60), "") << "gaps longer than Esc's wait";
        EXPECT_EQ(keys_of_slow(answer, false, 20), "") << "gaps shorter than it";
    }
    // A lone ESC waits longer while an answer is awaited; the attributes end that.
    key_reader reader;
    reader.answers_awaited = true;
    std::vector<terminal_input> out;
    read_keys(reader, "\x1b", 1, out);
    EXPECT_EQ(pending_wait_ms(reader), answer_escape_wait_ms);
    // The attributes' final c clears answers_awaited before the ninth byte, a new ESC, is read, so
    // that ESC already gets the shorter wait.
    read_keys(reader, "[?62;22c\x1b", 9, out);
    EXPECT_FALSE(reader.answers_awaited);
    EXPECT_EQ(pending_wait_ms(reader), escape_wait_ms);
    EXPECT_EQ(text_of(out), "");
    // A key typed into an answer that never ends is still a key.
    EXPECT_EQ(text_of(keys_of("\x1b[?62;\rx")), code(13, 28) + character('x'));
    // Enter breaks off the unfinished string: its earlier bytes vanish, but Enter itself and the x
    // after it are kept.
    EXPECT_EQ(text_of(keys_of("\x1b_Gi=31\rx")), code(13, 28) + character('x'));
}

TEST(terminal_keys, ctrl_alt_q_as_an_eighth_bit_switches_off) {
    EXPECT_EQ(text_of(keys_of("\x91")), "[off]") << "the byte itself";
    // 91h is Ctrl-Q, 11h, with the top bit set; UTF-8 sends that code as two bytes, which must
    // count once.
    EXPECT_EQ(text_of(keys_of("\xc2\x91")), "[off]") << "U+0091 from a UTF-8 terminal";
}

TEST(terminal_keys, answers_say_what_the_terminal_shows_within_bounds) {
    const struct {
        const char* bytes;
        size_t length; // 0 no answer, answer_unfinished
        bool kitty, sixel, said;
        int width, height, column, type;
    } cases[] = {
        {"\x1b[?62;4;22c", 11, false, true, false, 0, 0, 0, -1},
        {"\x1b[?62;22;4c", 11, false, true, false, 0, 0, 0, -1},
        {"\x1b[?62;44;22c", 12, false, false, false, 0, 0, 0, -1},
        {"\x1b[6;16;8t", 9, false, false, true, 8, 16, 0, -1},
        {"\x1b[6;99999999999999;99999999999999t", 34, false, false, true, 1000000, 1000000, 0, -1},
        // A cell size that cannot be read is said, but as no size.
        {"\x1b[6;16t", 7, false, false, true, 0, 0, 0, -1},
        {"\x1b[6;0;0t", 8, false, false, true, 0, 0, 0, -1},
        {"\x1b[6;-5;-5t", 10, false, false, true, 0, 0, 0, -1},
        {"\x1b_Gi=31;OK\x1b\\", 12, true, false, false, 0, 0, 0, -1},
        {"\x1b_Gi=31;ENOTSUPPORTED\x1b\\", 23, false, false, false, 0, 0, 0, -1},
        {"\x1b[1;40R", 7, false, false, false, 0, 0, 40, -1},
        {"\x1b[>41;379;0c", 12, false, false, false, 0, 0, 0, 41},
        {"\x1b[>24;279;0c", 12, false, false, false, 0, 0, 0, 24},
        {"\x1b[>c", 4, false, false, false, 0, 0, 0, -1},
        {"\x1b[?62;4", answer_unfinished, false, false, false, 0, 0, 0, -1},
        {"\x1b[1;4", answer_unfinished, false, false, false, 0, 0, 0, -1},
        {"\x1b_Gi=31;OK", answer_unfinished, false, false, false, 0, 0, 0, -1},
        {"\x1b[A", 0, false, false, false, 0, 0, 0, -1},
        {"\x1b[?1;2R", 0, false, false, false, 0, 0, 0, -1},
        {"\x1bx", 0, false, false, false, 0, 0, 0, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        terminal_answers a;
        EXPECT_EQ(answer_length(c.bytes, 0, true, a), c.length);
        EXPECT_EQ(a.kitty, c.kitty);
        EXPECT_EQ(a.sixel, c.sixel);
        EXPECT_EQ(a.cell_size_said, c.said);
        EXPECT_EQ(a.cell_width, c.width);
        EXPECT_EQ(a.cell_height, c.height);
        EXPECT_EQ(a.cursor_column, c.column);
        EXPECT_EQ(a.terminal_type, c.type);
    }
    // Once the answers are in, a cursor report is no answer: ESC [ 1 ; 5 R is Ctrl-F3.
    terminal_answers a;
    EXPECT_EQ(answer_length("\x1b[1;5R", 0, false, a), 0u);
    EXPECT_EQ(a.cursor_column, 0);
}

// What the key reader makes of bytes sent in reads of at most split bytes,
// while the start's answers are awaited.
static std::string keys_awaiting(key_reader& reader, const std::string& bytes, size_t split) {
    reader.answers_awaited = true;
    std::vector<terminal_input> out;
    for (size_t at = 0; at < bytes.size(); at += split)
        read_keys(reader, bytes.data() + at, std::min(split, bytes.size() - at), out);
    return text_of(out);
}

TEST(terminal_keys, the_starts_answers_are_taken_however_the_reads_split_them) {
    // An xterm's answers, with keys typed before them and after.
    const std::string bytes = "a\x1b[6;16;8t\x1b[1;40R\x1b[>41;379;0c\x1b[?64;1;2;6;22c\x1b[A";
    for (size_t split : {bytes.size(), size_t{1}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE(split);
        key_reader reader;
        EXPECT_EQ(keys_awaiting(reader, bytes, split), character('a') + code(0, 72));
        const terminal_answers& a = reader.answers;
        EXPECT_EQ(a.cursor_column, 40);
        EXPECT_EQ(a.terminal_type, 41);
        EXPECT_TRUE(a.cell_size_said);
        EXPECT_EQ(a.cell_width, 8);
        EXPECT_EQ(a.cell_height, 16);
        EXPECT_TRUE(a.attributes);
        EXPECT_FALSE(reader.answers_awaited) << "the device attributes end the wait";
        EXPECT_FALSE(keys_pending(reader));
    }
}

TEST(terminal_keys, keys_that_begin_as_answers_do_are_keys_while_answers_are_awaited) {
    const struct {
        const char* bytes;
        std::string key;
    } cases[] = {
        {"\x1b[A", code(0, 72)},           // Up
        {"\x1b[1;5D", code(0, 115)},       // Ctrl-Left
        {"\x1b[R", code(0, 61)},           // F3
        {"\x1b[1R", code(0, 61)},          // F3, its 1 written out
        {"\x1b[;2R", code(0, 86)},         // Shift-F3, the 1 left out
        {"\x1b[6~", code(0, 81)},          // PgDn
        {"\x1b[17;5~", code(0, 99)},       // Ctrl-F6
        {"\x1b[1;5R", ""},                 // the double-width test's report, not Ctrl-F3
        {"\x1b[6;16;8tx", character('x')}, // a key after an answer
    };
    for (auto& c : cases)
        for (size_t split : {size_t{64}, size_t{1}}) {
            key_reader reader;
            EXPECT_EQ(keys_awaiting(reader, c.bytes, split), c.key) << c.bytes + 1 << " " << split;
            EXPECT_TRUE(reader.answers_awaited);
        }
    // After the device attributes the same report is Ctrl-F3.
    key_reader reader;
    EXPECT_EQ(keys_awaiting(reader, "\x1b[?1;2c\x1b[1;5R", 64), code(0, 96));
    EXPECT_EQ(reader.answers.cursor_column, 0);
}

TEST(terminal_keys, a_one_byte_locale_types_its_own_letters) {
    key_reader reader;
    read_locale_bytes(reader, "ISO-8859-1");
    // The letters below mean nothing unless the locale was taken up, so the test stops here if it
    // was not.
    ASSERT_TRUE(reader.locale_bytes);
    std::vector<terminal_input> out;
    // In ISO-8859-1 E4 is a whole ä, while in UTF-8 it would begin a longer character and swallow
    // what follows.
    read_keys(reader, "\xe4\xf6\xc4x", 4, out);
    EXPECT_EQ(text_of(out), character(0x84) + character(0x94) + character(0x8E) + character('x'));
}

// ---------------------------------------------------------------- terminfo

// A terminfo string as infocmp writes it (\E, ^X, \072, \\), as bytes.
static std::string terminfo_bytes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '^' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == '?' ? '\x7f' : static_cast<char>(n & 0x1f);
        } else if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            if (n == 'E' || n == 'e')
                out += '\x1b';
            else if (n >= '0' && n <= '7' && i + 2 < s.size()) {
                out += static_cast<char>((n - '0') * 64 + (s[i + 1] - '0') * 8 + (s[i + 2] - '0'));
                i += 2;
            } else
                out += n == 's' ? ' ' : n;
        } else
            out += c;
    }
    return out;
}

// The key strings of a terminal's terminfo entry, by capability name.
static std::map<std::string, std::string> terminfo_keys(const std::string& terminal) {
    std::map<std::string, std::string> keys;
    std::string command = "infocmp -1 -x " + terminal + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return keys;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        size_t start = l.find_first_not_of(" \t");
        size_t equals = l.find('=');
        size_t comma = l.rfind(',');
        if (start == std::string::npos || equals == std::string::npos || comma < equals ||
            l[start] != 'k')
            continue;
        keys[l.substr(start, equals - start)] =
            terminfo_bytes(l.substr(equals + 1, comma - equals - 1));
    }
    pclose(p);
    return keys;
}

TEST(terminal_keys, every_key_the_terminals_terminfo_names_gives_its_pc_key) {
    const std::string nothing = "[1:0:0]";
    // The plain keys, which every terminal's entry names.
    const std::map<std::string, std::string> plain = {
        {"kf1", code(0, 59)},   {"kf2", code(0, 60)},   {"kf3", code(0, 61)},
        {"kf4", code(0, 62)},   {"kf5", code(0, 63)},   {"kf6", code(0, 64)},
        {"kf7", code(0, 65)},   {"kf8", code(0, 66)},   {"kf9", code(0, 67)},
        {"kf10", code(0, 68)},  {"kf11", code(0, 133)}, {"kf12", code(0, 134)},
        {"khome", code(0, 71)}, {"kcuu1", code(0, 72)}, {"kpp", code(0, 73)},
        {"kcub1", code(0, 75)}, {"kcuf1", code(0, 77)}, {"kend", code(0, 79)},
        {"kcud1", code(0, 80)}, {"knp", code(0, 81)},   {"kich1", code(0, 82)},
        {"kdch1", code(0, 83)}, {"kcbt", code(0, 15)},  {"kbs", code(8, 14)},
    };
    // Ctrl and Alt with the cursor keys (xterm's names, which rxvt's and
    // tmux's entries share).
    const std::map<std::string, std::string> ctrl_cursor = {
        {"kHOM5", code(0, 119)}, {"kEND5", code(0, 117)}, {"kLFT5", code(0, 115)},
        {"kRIT5", code(0, 116)}, {"kNXT5", code(0, 118)}, {"kUP5", nothing},
        {"kDN5", nothing},       {"kPRV5", nothing},      {"kDC5", nothing},
        {"kIC5", nothing},       {"kLFT3", nothing},      {"kNXT3", nothing},
    };
    // xterm's function keys 13 to 60: Shift, Ctrl, Ctrl-Shift and Alt with F1 to F12.
    std::map<std::string, std::string> modified_f;
    const int first_scan[] = {84, 94, 94, 104}; // F1 to F10 in each form
    const int f11_scan[] = {135, 137, 137, 139};
    for (int form = 0; form < 4; ++form)
        for (int f = 1; f <= 12; ++f) {
            int scan = f <= 10 ? first_scan[form] + f - 1 : f11_scan[form] + f - 11;
            modified_f["kf" + std::to_string(12 + form * 12 + f)] = code(0, scan);
        }

    const struct {
        const char* terminal;
        bool cursor_modifiers, function_modifiers;
    } terminals[] = {
        {"xterm-256color", true, true},    {"tmux-256color", true, true},
        {"screen-256color", false, false}, {"rxvt-unicode-256color", true, false},
        {"linux", false, false},           {"vt220", false, false},
    };
    for (auto& t : terminals) {
        SCOPED_TRACE(t.terminal);
        auto keys = terminfo_keys(t.terminal);
        ASSERT_GE(keys.size(), 10u) << "no terminfo entry (infocmp)";
        int checked = 0;
        auto check = [&](const std::map<std::string, std::string>& expected) {
            for (auto& [name, key] : expected) {
                auto found = keys.find(name);
                if (found == keys.end()) continue;
                ++checked;
                EXPECT_EQ(text_of(keys_of(found->second, true)), key) << name;
            }
        };
        check(plain);
        if (t.cursor_modifiers) check(ctrl_cursor);
        if (t.function_modifiers) check(modified_f);
        EXPECT_GE(checked, 15) << "too few of the keys named";
    }
}
