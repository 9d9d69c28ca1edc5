// kolikkari-drive [--shots DIR] SCRIPT PROGRAM
// Starts PROGRAM on a new headless machine with a virtual clock and runs the
// script, one command a line. Exit code 0 when every line held, 1 at the first
// line that did not, 2 for a script it cannot read or a program it cannot start.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_page.h"
#include "headless.h"
#include "key_names.h"
#include "png_file.h"
#include "render.h"

// ---------------------------------------------------------------- script

constexpr double longest_wait_seconds = 600;

struct command {
    int line_number;
    std::string line;
    std::string verb;
    std::string text;          // quoted text, as code page 437 bytes
    std::vector<long> numbers; // numeric arguments
    double seconds = 0;        // run
    std::vector<key_entry> keys;
    std::string name; // shot, mode
};

static uint32_t start_hundredths = 12 * 3600 * 100;
static std::vector<command> script;

// ---------------------------------------------------------------- parsing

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

static bool parse_clock(const std::string& word, uint32_t* hundredths) {
    int h, m, s, c;
    char tail;
    if (std::sscanf(word.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &c, &tail) != 4 ||
        word.size() != 11 || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || c < 0)
        return false;
    *hundredths = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 100 + c);
    return true;
}

// Splits the rest of a line into plain words after an optional quoted text.
static std::vector<std::string> words_of(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

static bool parse_line(command& c, bool first_command, std::string* why) {
    std::istringstream in(c.line);
    in >> c.verb;
    size_t at = c.line.find(c.verb) + c.verb.size();
    while (at < c.line.size() && (c.line[at] == ' ' || c.line[at] == '\t')) ++at;
    std::string rest = c.line.substr(at);
    auto numbers = [&](size_t count) {
        std::vector<std::string> words = words_of(rest);
        if (words.size() != count) return false;
        for (auto& w : words) {
            long v;
            if (!parse_number(w, &v)) return false;
            c.numbers.push_back(v);
        }
        return true;
    };
    auto quoted_only = [&]() {
        size_t p = 0;
        if (!parse_text(rest, &p, &c.text, why)) return false;
        if (!words_of(rest.substr(p)).empty()) return *why = "text after the quote", false;
        return true;
    };

    if (c.verb == "clock") {
        if (!first_command) return *why = "clock must be the first command", false;
        return parse_clock(rest, &start_hundredths) || (*why = "clock takes HH:MM:SS.cc", false);
    }
    if (c.verb == "type") {
        if (!quoted_only()) return false;
        for (unsigned char b : c.text) c.keys.push_back(key_of_character(b));
        return true;
    }
    if (c.verb == "key") {
        key_entry k;
        std::vector<std::string> words = words_of(rest);
        if (words.size() != 1 || !key_of_name(words[0], &k)) return *why = "unknown key", false;
        c.keys.push_back(k);
        return true;
    }
    if (c.verb == "run") {
        std::vector<std::string> words = words_of(rest);
        char* end = nullptr;
        if (words.size() == 1) c.seconds = std::strtod(words[0].c_str(), &end);
        if (words.size() != 1 || *end != '\0' || !(c.seconds >= 0) || c.seconds > 86400)
            return *why = "run takes a number of seconds", false;
        return true;
    }
    if (c.verb == "until") return quoted_only();
    if (c.verb == "row") {
        size_t p = 0;
        std::istringstream words(rest);
        std::string n;
        words >> n;
        long row;
        if (!parse_number(n, &row)) return *why = "row takes a row number and a text", false;
        c.numbers.push_back(row);
        p = rest.find(n) + n.size();
        while (p < rest.size() && rest[p] == ' ') ++p;
        if (!parse_text(rest, &p, &c.text, why)) return false;
        return words_of(rest.substr(p)).empty() || (*why = "text after the quote", false);
    }
    if (c.verb == "color") return numbers(3) || (*why = "color takes N C K", false);
    if (c.verb == "pixel") return numbers(3) || (*why = "pixel takes X Y K", false);
    if (c.verb == "dac") return numbers(4) || (*why = "dac takes K R G B", false);
    if (c.verb == "exit") return numbers(1) || (*why = "exit takes an exit code", false);
    if (c.verb == "mode") {
        std::vector<std::string> words = words_of(rest);
        if (words.size() == 1 && (words[0] == "text" || words[0] == "13h" || words[0] == "12h")) {
            c.name = words[0];
            return true;
        }
        return *why = "mode takes text, 13h or 12h", false;
    }
    if (c.verb == "shot") {
        std::vector<std::string> words = words_of(rest);
        if (words.size() != 1) return *why = "shot takes a name", false;
        c.name = words[0];
        return true;
    }
    return *why = "unknown command", false;
}

static bool read_script(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "kolikkari-drive: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        command c;
        c.line_number = number;
        c.line = line.substr(first);
        std::string why;
        if (!parse_line(c, script.empty(), &why)) {
            std::fprintf(stderr, "%s:%d: %s: %s\n", path, number, why.c_str(), c.line.c_str());
            return false;
        }
        script.push_back(c);
    }
    return true;
}

// ---------------------------------------------------------------- running

static headless_machine session;
static std::string shots_directory = ".";

static std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

static bool any_row_contains(const std::string& utf8) {
    for (const std::string& row : screen_rows(*session.m))
        if (row.find(utf8) != std::string::npos) return true;
    return false;
}

static double ticks_to_seconds(uint64_t ticks) {
    return static_cast<double>(ticks) * 65536.0 / pit_hz;
}

static const char* mode_name(video_mode m) {
    return m == video_mode::mode_13h ? "13h" : m == video_mode::mode_12h ? "12h" : "text";
}

// Carries out one command; false with a reason when it did not hold.
static bool carry_out(const command& c, std::string* why) {
    machine& m = *session.m;
    if (c.verb == "clock") return true;
    if (c.verb == "type" || c.verb == "key") {
        size_t taken = session.type(c.keys);
        if (taken < c.keys.size())
            std::fprintf(stderr,
                         "kolikkari-drive: line %d: the type-ahead buffer was full, %zu "
                         "key(s) lost\n",
                         c.line_number, c.keys.size() - taken);
        return true;
    }
    if (c.verb == "run") {
        if (!session.run(c.seconds)) return *why = "the programs did not settle", false;
        return true;
    }
    if (c.verb == "until") {
        std::string wanted = cp437_to_utf8(c.text);
        uint64_t start = session.ticks();
        while (!any_row_contains(wanted)) {
            if (ticks_to_seconds(session.ticks() - start) >= longest_wait_seconds)
                return *why = "no row showed the text within 600 seconds", false;
            if (!session.tick()) return *why = "the programs did not settle", false;
        }
        return true;
    }
    if (c.verb == "row") {
        std::vector<std::string> rows = screen_rows(m);
        long n = c.numbers[0];
        if (n < 1 || n > static_cast<long>(rows.size()))
            return *why = "the screen has " + std::to_string(rows.size()) + " rows", false;
        std::string actual = trim_right(rows[n - 1]);
        std::string expected = trim_right(cp437_to_utf8(c.text));
        if (actual == expected) return true;
        return *why = "row " + std::to_string(n) + " reads \"" + actual + "\"", false;
    }
    if (c.verb == "color") {
        int k = cell_color(m, static_cast<int>(c.numbers[0]), static_cast<int>(c.numbers[1]));
        if (k == c.numbers[2]) return true;
        return *why = k == -1   ? std::string("the cell is blank or off the screen")
                      : k == -2 ? std::string("the cell has dots of several colours")
                                : "the character is in colour " + std::to_string(k),
               false;
    }
    if (c.verb == "mode") {
        if (c.name == mode_name(m.mode)) return true;
        return *why = std::string("the mode is ") + mode_name(m.mode), false;
    }
    if (c.verb == "pixel") {
        long x = c.numbers[0], y = c.numbers[1];
        int value;
        if (m.mode == video_mode::mode_13h && x >= 0 && x < mode13_width && y >= 0 &&
            y < mode13_height)
            value = m.frame_buffer[y * mode13_width + x];
        else if (m.mode == video_mode::mode_12h && x >= 0 && x < mode12_width && y >= 0 &&
                 y < mode12_height)
            value = m.planes[y][x];
        else
            return *why = "no such pixel in this mode", false;
        if (value == c.numbers[2]) return true;
        return *why = "the pixel holds " + std::to_string(value), false;
    }
    if (c.verb == "dac") {
        long k = c.numbers[0];
        if (k < 0 || k > 255) return *why = "the colour table has entries 0 to 255", false;
        const uint8_t* e = m.dac[k];
        if (e[0] == c.numbers[1] && e[1] == c.numbers[2] && e[2] == c.numbers[3]) return true;
        return *why = "the entry holds " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " +
                      std::to_string(e[2]),
               false;
    }
    if (c.verb == "shot") {
        screen_image image;
        render_screen(m, image);
        std::string base = shots_directory + "/" + c.name;
        if (!write_png(image, base + ".png")) return *why = "cannot write " + base + ".png", false;
        std::ofstream out(base + ".txt");
        for (const std::string& row : screen_rows(m)) out << trim_right(row) << '\n';
        if (!out) return *why = "cannot write " + base + ".txt", false;
        return true;
    }
    if (c.verb == "exit") {
        uint64_t start = session.ticks();
        if (!session.settle()) return *why = "the programs did not settle", false;
        while (!session.all_ended()) {
            if (ticks_to_seconds(session.ticks() - start) >= longest_wait_seconds)
                return *why = "the program did not end within 600 seconds", false;
            if (!session.tick()) return *why = "the programs did not settle", false;
        }
        if (session.exit_status == c.numbers[0]) return true;
        return *why = "the exit code is " + std::to_string(session.exit_status), false;
    }
    return *why = "unknown command", false;
}

static void print_screen() {
    std::vector<std::string> rows = screen_rows(*session.m);
    std::fprintf(stderr, "screen (mode %s):\n", mode_name(session.m->mode));
    for (size_t i = 0; i < rows.size(); ++i)
        std::fprintf(stderr, "%2zu|%s\n", i + 1, trim_right(rows[i]).c_str());
}

int main(int argc, char** argv) {
    int at = 1;
    if (at + 1 < argc && std::strcmp(argv[at], "--shots") == 0) {
        shots_directory = argv[at + 1];
        at += 2;
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: kolikkari-drive [--shots DIR] SCRIPT PROGRAM\n");
        return 2;
    }
    if (!read_script(argv[at])) return 2;
    std::string reason;
    if (!session.start(argv[at + 1], start_hundredths, &reason)) {
        std::fprintf(stderr, "kolikkari-drive: %s\n", reason.c_str());
        return 2;
    }
    for (const command& c : script) {
        std::string why;
        if (!carry_out(c, &why)) {
            std::fprintf(stderr, "kolikkari-drive: line %d did not hold: %s\n  %s\n", c.line_number,
                         c.line.c_str(), why.c_str());
            print_screen();
            return 1;
        }
    }
    return 0;
}
