// kolikkari-drive [--shots DIR] [--record FILE] [--console] SCRIPT PROGRAM [ARGUMENT...]
// Starts PROGRAM on a new headless machine with a virtual clock and runs the
// script, one command a line. Exit code 0 when every line held, 1 at the first
// line that did not, 2 for a script it cannot read or a program it cannot start.
// The script language is the table of verbs below: one row says how a command
// is written, what it means, how it is read and what it does; --help prints it.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "code_page.h"
#include "gif_recording.h"
#include "headless.h"
#include "key_names.h"
#include "png_file.h"
#include "render.h"

// ---------------------------------------------------------------- state

// The longest until and exit move the clock before they give up, and the
// longest run a script may ask for (a day).
constexpr int longest_wait_seconds = 600;
constexpr double longest_run_seconds = hundredths_per_day / 100;
// No script comes near these; they keep a wrong file (a device, a huge log)
// from filling memory before it is refused.
constexpr size_t longest_script_bytes = 1 << 20;
constexpr size_t longest_line_bytes = 4096;

struct verb;

struct command {
    int line_number = 0;
    std::string line;
    const verb* what = nullptr;
    std::string text;          // quoted text, as code page 437 bytes
    std::vector<long> numbers; // numeric arguments
    double seconds = 0;        // run
    std::vector<key_entry> keys;
    std::string name; // shot, mode
};

struct script {
    uint32_t start_hundredths = default_start_hundredths; // the clock command's time
    std::vector<command> commands;
};

struct driver {
    headless_machine session;
    std::string shots_directory = ".";
    bool shots_given = false; // --shots: the folder is checked before the program starts
    std::string record_path;  // --record: empty without
    gif_recording recording;
    bool recording_open = false;
    bool screen_recorded = false;
    uint32_t recorded_change = 0; // the change count of the screen recorded last
};

// One command of the language. parse reads what follows the verb on its line
// (false with a reason); act carries it out (false with the reason it did not
// hold).
struct verb {
    const char* name;
    const char* syntax;
    std::string meaning;
    bool (*parse)(const std::string& rest, script& s, command& c, std::string* why);
    bool (*act)(driver& d, const command& c, std::string* why);
};

// ---------------------------------------------------------------- reading arguments

// A quoted text: UTF-8, with the escapes \r \e \b \t \\ \" \xNN. False on a
// bad escape, a character that code page 437 lacks, or a missing quote.
static bool parse_text(const std::string& s, size_t* at, std::string* bytes, std::string* why) {
    if (*at >= s.size() || s[*at] != '"') return *why = "expected a quoted text", false;
    ++*at;
    while (*at < s.size() && s[*at] != '"') {
        if (s[*at] == '\\') {
            if (++*at >= s.size()) break;
            char e = s[(*at)++];
            switch (e) {
            case 'r': *bytes += '\r'; continue;
            case 'e': *bytes += '\x1b'; continue;
            case 'b': *bytes += '\b'; continue;
            case 't': *bytes += '\t'; continue;
            case '\\': *bytes += '\\'; continue;
            case '"': *bytes += '"'; continue;
            case 'x': {
                if (*at + 2 > s.size() || !isxdigit(static_cast<unsigned char>(s[*at])) ||
                    !isxdigit(static_cast<unsigned char>(s[*at + 1])))
                    return *why = "\\x takes two hexadecimal digits", false;
                *bytes += static_cast<char>(std::stoi(s.substr(*at, 2), nullptr, 16));
                *at += 2;
                continue;
            }
            default: return *why = std::string("unknown escape \\") + e, false;
            }
        }
        long c = next_utf8(s, at);
        int b = c < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(c));
        if (b <= 0) return *why = "a character that code page 437 does not have", false;
        *bytes += static_cast<char>(b);
    }
    if (*at >= s.size()) return *why = "the text has no closing quote", false;
    ++*at;
    return true;
}

static bool parse_number(const std::string& word, long* value) {
    if (word.empty()) return false;
    char* end;
    errno = 0;
    *value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// Splits the rest of a line into plain words.
static std::vector<std::string> words_of(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Exactly count numbers.
static bool numbers(const std::string& rest, size_t count, command& c) {
    std::vector<std::string> words = words_of(rest);
    if (words.size() != count) return false;
    for (auto& w : words) {
        long v;
        if (!parse_number(w, &v)) return false;
        c.numbers.push_back(v);
    }
    return true;
}

// One quoted text and nothing after it.
static bool quoted_only(const std::string& rest, command& c, std::string* why) {
    size_t p = 0;
    if (!parse_text(rest, &p, &c.text, why)) return false;
    if (!words_of(rest.substr(p)).empty()) return *why = "text after the quote", false;
    return true;
}

// ---------------------------------------------------------------- the screen

static std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

static const std::string wait_limit = std::to_string(longest_wait_seconds);

// HH:MM:SS.cc, as the clock command takes it.
static std::string clock_text(uint32_t hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000 % 100,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    return text;
}

static const char* mode_name(video_mode m) {
    return m == video_mode::mode_13h ? "13h" : m == video_mode::mode_12h ? "12h" : "text";
}

// ---------------------------------------------------------------- the verbs

static bool parse_clock(const std::string& rest, script& s, command&, std::string* why) {
    if (!s.commands.empty()) return *why = "clock must be the first command", false;
    int h, m, sec, c;
    char tail;
    if (std::sscanf(rest.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &sec, &c, &tail) != 4 ||
        rest.size() != 11 || h > 23 || m > 59 || sec > 59 || h < 0 || m < 0 || sec < 0 || c < 0)
        return *why = "clock takes HH:MM:SS.cc", false;
    s.start_hundredths = static_cast<uint32_t>(((h * 60 + m) * 60 + sec) * 100 + c);
    return true;
}

// The time is set when the machine is made.
static bool act_clock(driver&, const command&, std::string*) {
    return true;
}

static bool parse_type(const std::string& rest, script&, command& c, std::string* why) {
    if (!quoted_only(rest, c, why)) return false;
    for (unsigned char b : c.text) c.keys.push_back(key_of_character(b));
    return true;
}

// Every name key_of_name takes: the named keys of its list, then those that
// follow its rules (F1 to F12, Ctrl- and Alt- letters, Ctrl-Break).
static const std::vector<std::string>& key_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> candidates, known;
        std::string list = key_name_list();
        for (size_t at = 0, end; at < list.size(); at = end + 2) {
            end = std::min(list.find(", ", at), list.size());
            candidates.push_back(list.substr(at, end - at));
        }
        for (int f = 1; f <= 12; ++f) candidates.push_back("F" + std::to_string(f));
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            candidates.push_back(std::string("Ctrl-") + letter);
            candidates.push_back(std::string("Alt-") + letter);
        }
        key_entry k;
        for (const std::string& name : candidates)
            if (key_of_name(name, &k)) known.push_back(name);
        return known;
    }();
    return names;
}

static std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Edits (a letter added, dropped or changed, two swapped) from a to b.
static size_t edits(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// A key name in any case ("enter" is Enter); a near miss is named in the
// reason, as a person mistypes one.
static bool parse_key(const std::string& rest, script&, command& c, std::string* why) {
    std::vector<std::string> words = words_of(rest);
    if (words.size() != 1 || words[0].size() > 20) return *why = "unknown key", false;
    std::string wanted = lower_case(words[0]), nearest;
    // More than two edits is no near miss; of two as near, the one that
    // starts as the name does (PgDown: PgDn, not Down).
    size_t nearest_edits = 3, nearest_prefix = 0;
    for (const std::string& name : key_names()) {
        std::string lower = lower_case(name);
        if (lower == wanted) {
            key_entry k;
            key_of_name(name, &k);
            c.keys.push_back(k);
            return true;
        }
        size_t e = edits(wanted, lower), prefix = 0;
        while (prefix < wanted.size() && prefix < lower.size() && wanted[prefix] == lower[prefix])
            ++prefix;
        if (e >= lower.size() || e > nearest_edits ||
            (e == nearest_edits && (nearest.empty() || prefix <= nearest_prefix)))
            continue;
        nearest_edits = e, nearest_prefix = prefix, nearest = name;
    }
    *why = "unknown key \"" + words[0] + "\"";
    if (!nearest.empty()) *why += "; did you mean " + nearest + "?";
    return false;
}

static bool act_keys(driver& d, const command& c, std::string*) {
    size_t taken = d.session.type(c.keys);
    if (taken < c.keys.size())
        std::fprintf(stderr,
                     "kolikkari-drive: line %d: the type-ahead buffer was full, %zu "
                     "key(s) lost\n",
                     c.line_number, c.keys.size() - taken);
    return true;
}

static bool parse_run(const std::string& rest, script&, command& c, std::string* why) {
    std::vector<std::string> words = words_of(rest);
    char* end = nullptr;
    if (words.size() == 1) c.seconds = std::strtod(words[0].c_str(), &end);
    if (words.size() != 1 || *end != '\0' || !(c.seconds >= 0) || c.seconds > longest_run_seconds)
        return *why = "run takes a number of seconds", false;
    return true;
}

static bool act_run(driver& d, const command& c, std::string* why) {
    if (!d.session.run(c.seconds)) return *why = "the programs did not settle", false;
    return true;
}

static bool parse_until(const std::string& rest, script&, command& c, std::string* why) {
    return quoted_only(rest, c, why);
}

// The screen is read again only once it has changed: most ticks change nothing.
static bool act_until(driver& d, const command& c, std::string* why) {
    const machine& m = *d.session.m;
    uint64_t start = d.session.ticks();
    uint32_t looked_at = m.change_count.load();
    video_mode looked_mode = m.mode;
    if (screen_contains(m, c.text)) return true;
    for (;;) {
        if (seconds_of_ticks(d.session.ticks() - start) >= longest_wait_seconds)
            return *why = "no row showed the text within " + wait_limit + " seconds", false;
        if (!d.session.tick()) return *why = "the programs did not settle", false;
        if (m.change_count.load() == looked_at && m.mode == looked_mode) continue;
        looked_at = m.change_count.load();
        looked_mode = m.mode;
        if (screen_contains(m, c.text)) return true;
    }
}

static bool parse_row(const std::string& rest, script&, command& c, std::string* why) {
    std::istringstream words(rest);
    std::string n;
    words >> n;
    long row;
    if (!parse_number(n, &row)) return *why = "row takes a row number and a text", false;
    c.numbers.push_back(row);
    size_t p = rest.find(n) + n.size();
    while (p < rest.size() && rest[p] == ' ') ++p;
    if (!parse_text(rest, &p, &c.text, why)) return false;
    return words_of(rest.substr(p)).empty() || (*why = "text after the quote", false);
}

static bool act_row(driver& d, const command& c, std::string* why) {
    std::vector<std::string> rows = screen_rows(*d.session.m);
    long n = c.numbers[0];
    if (n < 1 || n > static_cast<long>(rows.size()))
        return *why = "the screen has " + std::to_string(rows.size()) + " rows", false;
    std::string actual = trim_right(rows[n - 1]);
    std::string expected = trim_right(cp437_to_utf8(c.text));
    if (actual == expected) return true;
    return *why = "row " + std::to_string(n) + " reads \"" + actual + "\"", false;
}

static bool parse_color(const std::string& rest, script&, command& c, std::string* why) {
    return numbers(rest, 3, c) || (*why = "color takes N C K", false);
}

static bool act_color(driver& d, const command& c, std::string* why) {
    int k =
        cell_color(*d.session.m, static_cast<int>(c.numbers[0]), static_cast<int>(c.numbers[1]));
    if (k == c.numbers[2]) return true;
    return *why = k == -1   ? std::string("the cell is blank or off the screen")
                  : k == -2 ? std::string("the cell has dots of several colours")
                            : "the character is in colour " + std::to_string(k),
           false;
}

static bool parse_mode(const std::string& rest, script&, command& c, std::string* why) {
    std::vector<std::string> words = words_of(rest);
    if (words.size() == 1 && (words[0] == "text" || words[0] == "13h" || words[0] == "12h")) {
        c.name = words[0];
        return true;
    }
    return *why = "mode takes text, 13h or 12h", false;
}

static bool act_mode(driver& d, const command& c, std::string* why) {
    video_mode mode = d.session.m->mode;
    if (c.name == mode_name(mode)) return true;
    return *why = std::string("the mode is ") + mode_name(mode), false;
}

static bool parse_pixel(const std::string& rest, script&, command& c, std::string* why) {
    return numbers(rest, 3, c) || (*why = "pixel takes X Y K", false);
}

static bool act_pixel(driver& d, const command& c, std::string* why) {
    const machine& m = *d.session.m;
    mode_geometry g = geometry_of(m.mode);
    long x = c.numbers[0], y = c.numbers[1];
    if (m.mode == video_mode::text || x < 0 || x >= g.width || y < 0 || y >= g.height)
        return *why = "no such pixel in this mode", false;
    int value = pixel_row(m, static_cast<int>(y))[x];
    if (value == c.numbers[2]) return true;
    return *why = "the pixel holds " + std::to_string(value), false;
}

static bool parse_dac(const std::string& rest, script&, command& c, std::string* why) {
    return numbers(rest, 4, c) || (*why = "dac takes K R G B", false);
}

static bool act_dac(driver& d, const command& c, std::string* why) {
    long k = c.numbers[0];
    if (k < 0 || k >= dac_entries) return *why = "the colour table has entries 0 to 255", false;
    const uint8_t* e = d.session.m->dac[k];
    if (e[0] == c.numbers[1] && e[1] == c.numbers[2] && e[2] == c.numbers[3]) return true;
    return *why = "the entry holds " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " +
                  std::to_string(e[2]),
           false;
}

// A name is a bare word. A quoted one ("" or "title") is a mistake that
// would write files named with the quotes; one that names a folder (ends in
// a slash, or is . or ..) would write ".png" or "..png".
static bool parse_shot(const std::string& rest, script&, command& c, std::string* why) {
    std::vector<std::string> words = words_of(rest);
    if (words.size() != 1 || words[0].find('"') != std::string::npos)
        return *why = "shot takes a name", false;
    std::string last = words[0].substr(words[0].rfind('/') + 1);
    if (last.empty() || last == "." || last == "..")
        return *why = "shot takes a file name, not a folder", false;
    c.name = words[0];
    return true;
}

static bool act_shot(driver& d, const command& c, std::string* why) {
    const machine& m = *d.session.m;
    screen_image image;
    render_screen(m, image);
    std::string base = c.name[0] == '/' ? c.name : d.shots_directory + "/" + c.name;
    if (!write_png(image, base + ".png")) return *why = "cannot write " + base + ".png", false;
    std::ofstream out(base + ".txt");
    for (const std::string& row : screen_rows(m)) out << trim_right(row) << '\n';
    if (!out) return *why = "cannot write " + base + ".txt", false;
    return true;
}

static bool parse_exit(const std::string& rest, script&, command& c, std::string* why) {
    return numbers(rest, 1, c) || (*why = "exit takes an exit code", false);
}

static bool act_exit(driver& d, const command& c, std::string* why) {
    headless_machine& h = d.session;
    uint64_t start = h.ticks();
    if (!h.settle()) return *why = "the programs did not settle", false;
    while (!h.all_ended()) {
        if (seconds_of_ticks(h.ticks() - start) >= longest_wait_seconds)
            return *why = "the program did not end within " + wait_limit + " seconds", false;
        if (!h.tick()) return *why = "the programs did not settle", false;
    }
    if (h.exit_status == c.numbers[0]) return true;
    return *why = "the exit code is " + std::to_string(h.exit_status), false;
}

// The README's table of commands and the manual page repeat this one; tests
// keep them equal.
static const verb verbs[] = {
    {"clock", "clock HH:MM:SS.cc",
     "first line only: the time of day at start (default " + clock_text(default_start_hundredths) +
         ")",
     parse_clock, act_clock},
    {"type", "type \"TEXT\"",
     "press the keys of TEXT (UTF-8; \\r Enter, \\e Esc, \\b Backspace, \\t Tab, \\\\, \\\", "
     "\\xNN)",
     parse_type, act_keys},
    {"key", "key NAME", std::string("press one named key, in any case: ") + key_name_list(),
     parse_key, act_keys},
    {"run", "run SECONDS", "move the clock tick by tick until at least SECONDS have passed",
     parse_run, act_run},
    {"until", "until \"TEXT\"",
     "move the clock until some screen row contains TEXT (at most " + wait_limit + " s)",
     parse_until, act_until},
    {"row", "row N \"TEXT\"", "expect text row N to read TEXT (trailing blanks ignored)", parse_row,
     act_row},
    {"color", "color N C K", "expect the character at row N, column C in colour index K",
     parse_color, act_color},
    {"mode", "mode M", "expect the video mode: text, 13h or 12h", parse_mode, act_mode},
    {"pixel", "pixel X Y K", "expect pixel (X, Y) to hold colour index K", parse_pixel, act_pixel},
    {"dac", "dac K R G B", "expect colour-table entry K to hold R, G, B (6-bit)", parse_dac,
     act_dac},
    {"shot", "shot NAME",
     "write NAME.png (indexed, palette from the colour table) and NAME.txt (the text rows), in "
     "the shots folder unless NAME is an absolute path",
     parse_shot, act_shot},
    {"exit", "exit CODE",
     "run until every program has ended (at most " + wait_limit +
         " s) and expect the exit code CODE",
     parse_exit, act_exit},
};

// ---------------------------------------------------------------- the script

static bool parse_line(command& c, script& s, std::string* why) {
    size_t end = 0;
    while (end < c.line.size() && !std::isspace(static_cast<unsigned char>(c.line[end]))) ++end;
    std::string name = c.line.substr(0, end);
    while (end < c.line.size() && (c.line[end] == ' ' || c.line[end] == '\t')) ++end;
    for (const verb& v : verbs)
        if (name == v.name) {
            c.what = &v;
            return v.parse(c.line.substr(end), s, c, why);
        }
    return *why = "unknown command", false;
}

// Reads the whole file, refusing a folder and anything larger than a script
// can be before holding more of it than that.
static bool read_file(const char* path, std::string* text) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    int error = fd < 0 || fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
        std::fprintf(stderr, "kolikkari-drive: cannot read %s: %s\n", path, std::strerror(error));
        if (fd >= 0) close(fd);
        return false;
    }
    text->resize(longest_script_bytes + 1);
    size_t held = 0;
    while (held < text->size()) {
        ssize_t n = read(fd, text->data() + held, text->size() - held);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "kolikkari-drive: cannot read %s: %s\n", path,
                         std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        held += static_cast<size_t>(n);
    }
    close(fd);
    if (held > longest_script_bytes) {
        std::fprintf(stderr, "kolikkari-drive: %s is longer than a script may be (%zu bytes)\n",
                     path, longest_script_bytes);
        return false;
    }
    text->resize(held);
    return true;
}

static bool read_script(const char* path, script& s) {
    std::string text;
    if (!read_file(path, &text)) return false;
    int number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.size() > longest_line_bytes) {
            std::fprintf(stderr, "%s:%d: the line is longer than %zu bytes\n", path, number,
                         longest_line_bytes);
            return false;
        }
        // A NUL byte would end the line for every reader of it after this one.
        if (line.find('\0') != std::string::npos) {
            std::fprintf(stderr, "%s:%d: the line holds a NUL byte\n", path, number);
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        command c;
        c.line_number = number;
        c.line = line.substr(first);
        std::string why;
        if (!parse_line(c, s, &why)) {
            std::fprintf(stderr, "%s:%d: %s: %s\n", path, number, why.c_str(), c.line.c_str());
            return false;
        }
        s.commands.push_back(c);
    }
    return true;
}

// ---------------------------------------------------------------- help

// Folded to 80 columns after "Usage: " or "usage: ", its second line under the first option.
constexpr const char* usage = "kolikkari-drive [--shots DIR] [--record FILE] [--console]\n"
                              "                       SCRIPT PROGRAM [ARGUMENT...]";

// Writes "  term  text", text wrapped at 79 columns under its own first word.
static void print_entry(std::FILE* out, const std::string& term, size_t width,
                        const std::string& text) {
    std::string line = "  " + term + std::string(width - term.size() + 2, ' ');
    size_t indent = line.size(), start = line.size();
    for (const std::string& word : words_of(text)) {
        if (line.size() > start && line.size() + 1 + word.size() > 79) {
            std::fprintf(out, "%s\n", line.c_str());
            line = std::string(indent, ' ');
            start = line.size();
        }
        if (line.size() > start) line += ' ';
        line += word;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

static void print_help(std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s\n"
                 "Starts PROGRAM with its ARGUMENTs in the current folder on a new headless\n"
                 "machine whose clock moves only when the script says so, and runs the script\n"
                 "SCRIPT. A PROGRAM without a slash is looked for on PATH, as a shell does.\n\n"
                 "Options:\n",
                 usage);
    const std::pair<const char*, const char*> options[] = {
        {"--shots DIR", "write the pictures of shot into DIR (default: the current folder); "
                        "checked before the program starts: a folder, writable when the "
                        "script has a shot"},
        {"--record FILE",
         "record the whole run into FILE as an animated GIF (640 x 480, a frame at each change "
         "of the screen, each shown for its time on the virtual clock, so the same script makes "
         "the same bytes); written also when a line does not hold"},
        {"--console", "the machine's keys and screen are the console of its programs: after "
                      "a run-time error report a program asks for a key and waits for it "
                      "(without it, it ends at once)"},
        {"--help", "show this help and exit"},
        {"--version", "show the version and exit"},
    };
    size_t width = 0;
    for (auto& [option, text] : options) width = std::max(width, std::strlen(option));
    for (auto& [option, text] : options) print_entry(out, option, width, text);
    std::fprintf(out, "\nCommands, one a line; # starts a comment; every TEXT is quoted:\n");
    width = 0;
    for (const verb& v : verbs) width = std::max(width, std::strlen(v.syntax));
    for (const verb& v : verbs) print_entry(out, v.syntax, width, v.meaning);
    std::fprintf(out,
                 "\nExit status: 0 when every line held; 1 at the first line that did not\n"
                 "(printing it and the screen's text rows); 2 for a script it cannot read\n"
                 "(missing, a folder, larger than %zu MiB, a line longer than %zu bytes or\n"
                 "with a NUL byte, a line it does not understand), a --shots folder it cannot\n"
                 "write into, a --record file it cannot write, or a program it cannot start\n"
                 "(not found, or one that ends or has not joined the machine within 5\n"
                 "seconds: not a Kolikkari program).\n",
                 longest_script_bytes >> 20, longest_line_bytes);
}

// ---------------------------------------------------------------- running

static void print_screen(const machine& m) {
    std::vector<std::string> rows = screen_rows(m);
    std::fprintf(stderr, "screen (mode %s):\n", mode_name(m.mode));
    for (size_t i = 0; i < rows.size(); ++i)
        std::fprintf(stderr, "%2zu|%s\n", i + 1, trim_right(rows[i]).c_str());
}

// The exit code of --help and --version: 0, unless standard output failed.
static int written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "kolikkari-drive: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return 2;
}

// True when argv[*at] is NAME, its value the next argument (*at moved on to
// it), or NAME=VALUE; *value is then the value, empty when there is none.
static bool option_with_value(int argc, char** argv, int* at, const std::string& name,
                              std::string* value) {
    std::string option = argv[*at];
    value->clear();
    if (option.rfind(name + "=", 0) == 0)
        *value = option.substr(name.size() + 1);
    else if (option != name)
        return false;
    else if (*at + 1 < argc)
        *value = argv[++*at];
    return true;
}

// Reads the options into d and leaves *at on the first operand; an exit code
// when the options end the run (--help, --version, a mistake), else -1.
static int read_options(int argc, char** argv, driver& d, int* at) {
    for (; *at < argc && argv[*at][0] == '-' && argv[*at][1] != '\0'; ++*at) {
        std::string option = argv[*at], value;
        if (option == "--") {
            ++*at;
            break;
        }
        if (option == "--help") {
            print_help(stdout);
            return written();
        }
        if (option == "--version") {
            std::printf("kolikkari-drive (Kolikkari) %s\n", KOLIKKARI_VERSION);
            return written();
        }
        if (option == "--console") {
            d.session.console = true;
        } else if (option_with_value(argc, argv, at, "--shots", &value)) {
            if (value.empty()) {
                std::fprintf(stderr, "kolikkari-drive: --shots takes a folder\n");
                return 2;
            }
            d.shots_directory = value;
            d.shots_given = true;
        } else if (option_with_value(argc, argv, at, "--record", &value)) {
            if (value.empty()) {
                std::fprintf(stderr, "kolikkari-drive: --record takes a file\n");
                return 2;
            }
            d.record_path = value;
        } else {
            std::fprintf(stderr, "kolikkari-drive: unknown option %s (see --help)\n",
                         option.c_str());
            return 2;
        }
    }
    if (argc - *at < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    return -1;
}

// The --shots folder, before anything runs: a shot long into a script is
// no place to find out that it cannot be written. It must be a folder; one
// the script writes into must be writable (a script without a shot may be
// given one it only reads).
static bool shots_folder_usable(const std::string& folder, const script& s) {
    bool writes = std::any_of(s.commands.begin(), s.commands.end(), [](const command& c) {
        return std::strcmp(c.what->name, "shot") == 0 && c.name[0] != '/';
    });
    struct stat info;
    const char* problem = nullptr;
    if (stat(folder.c_str(), &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
        problem = "not a folder";
    else if (writes && access(folder.c_str(), W_OK | X_OK) != 0)
        problem = std::strerror(errno);
    if (!problem) return true;
    std::fprintf(stderr, "kolikkari-drive: --shots %s: %s\n", folder.c_str(), problem);
    return false;
}

// ---------------------------------------------------------------- the recording

static uint64_t recording_time(const driver& d) {
    return hundredths_of_ticks(d.session.ticks());
}

// The screen, once it has changed since it was last recorded.
static void record_change(driver& d) {
    const machine& m = *d.session.m;
    uint32_t change = m.change_count.load();
    if (d.screen_recorded && change == d.recorded_change) return;
    d.screen_recorded = true;
    d.recorded_change = change;
    screen_image image;
    render_screen(m, image);
    record_screen(d.recording, image, recording_time(d));
}

// The file, before anything runs: a recording long into a script is no place
// to find out that it cannot be written.
static bool open_record_file(driver& d) {
    if (d.record_path.empty()) return true;
    if (open_recording(d.recording, d.record_path)) {
        d.recording_open = true;
        return true;
    }
    std::fprintf(stderr, "kolikkari-drive: --record %s: %s\n", d.record_path.c_str(),
                 std::strerror(errno));
    return false;
}

// Ends the recording at the clock's time now; false (said) when it could not
// be written. Without a started program it is removed.
static bool finish_record_file(driver& d, bool started) {
    if (!d.recording_open) return true;
    d.recording_open = false;
    d.session.settled = nullptr;
    if (!started) {
        abandon_recording(d.recording); // nothing ran: no file stays
        return true;
    }
    end_recording(d.recording, recording_time(d));
    if (close_recording(d.recording)) return true;
    std::fprintf(stderr, "kolikkari-drive: cannot write %s: %s\n", d.record_path.c_str(),
                 std::strerror(errno));
    return false;
}

// ---------------------------------------------------------------- signals

// SIGINT, SIGTERM and SIGHUP switch the machine off; the driver then waits
// for its programs to end and dies of the signal. Before there is anything to
// clean up (a recording file, a machine) it dies of it at once, wherever it
// waits (a script read from a pipe).
static volatile sig_atomic_t stopped_by = 0;
static volatile sig_atomic_t cleanup_pending = 0;
static std::atomic<machine*> machine_to_stop{nullptr};

static void stop_on_signal(int signal) {
    stopped_by = signal;
    if (machine* m = machine_to_stop.load()) {
        switch_off(*m);
    } else if (!cleanup_pending) {
        // Blocked while this runs: it ends the driver as the handler returns.
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
}

static void watch_signals() {
    struct sigaction action {};
    action.sa_handler = stop_on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// After a signal: the recording is finished as far as it went, the programs
// end, then the driver dies of the signal.
static void end_if_stopped(driver& d, bool started) {
    if (!stopped_by) return;
    finish_record_file(d, started);
    headless_machine& session = d.session;
    session.power_off();
    int signal = stopped_by;
    std::signal(signal, SIG_DFL);
    raise(signal);
    std::_Exit(128 + signal);
}

int main(int argc, char** argv) {
    // Nothing the driver opens may take the number of a closed standard stream.
    reserve_standard_descriptors();
    watch_signals();
    driver d;
    // The handler lets go of the machine before d unmaps it.
    struct stop_guard {
        ~stop_guard() { machine_to_stop.store(nullptr); }
    } guard;
    int at = 1;
    if (int ended = read_options(argc, argv, d, &at); ended >= 0) return ended;
    script s;
    if (!read_script(argv[at], s)) return 2;
    if (d.shots_given && !shots_folder_usable(d.shots_directory, s)) return 2;
    // From here a signal is acted on where the driver next looks (a signal
    // before the machine exists: before its program starts).
    cleanup_pending = 1;
    bool record_file_open = open_record_file(d);
    end_if_stopped(d, false);
    if (!record_file_open) return 2;
    d.session.arguments.assign(argv + at + 2, argv + argc);
    // The handler switches the machine off from its making on, so a signal
    // during the start (the title's decode) ends it at once.
    d.session.created = [&d] {
        machine_to_stop.store(d.session.m);
        if (stopped_by) switch_off(*d.session.m);
    };
    std::string reason;
    bool started = d.session.start(argv[at + 1], s.start_hundredths, &reason);
    end_if_stopped(d, started);
    if (!started) {
        finish_record_file(d, false);
        std::fprintf(stderr, "kolikkari-drive: %s\n", reason.c_str());
        return 2;
    }
    if (d.recording_open) {
        record_change(d);
        d.session.settled = [&d] { record_change(d); };
    }
    int status = 0;
    for (const command& c : s.commands) {
        std::string why;
        bool held = c.what->act(d, c, &why);
        end_if_stopped(d, true);
        if (!held) {
            std::fprintf(stderr, "kolikkari-drive: line %d did not hold: %s\n  %s\n", c.line_number,
                         c.line.c_str(), why.c_str());
            print_screen(*d.session.m);
            status = 1;
            break;
        }
    }
    if (!finish_record_file(d, true) && status == 0) status = 2;
    end_if_stopped(d, true);
    return status;
}
