// Running another program in the page: a small command interpreter splits the
// command line into words and runs the program the first word names, on the
// same machine, as the shell runs a command natively. A word it does not know
// fails as a missing command does in the shell: a line on standard error
// (the browser's console) and exit code 127; run_program returns either way.
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "in_page_programs.h"
#include "program_life.h"
#include "screen_internal.h"

constexpr size_t longest_command_line = 124;
constexpr int most_programs = 4;
constexpr int status_not_found = 127;

struct in_page_program {
    const char* command;
    int (*main)(int, char**);
};
static in_page_program programs[most_programs];
static int program_count = 0;

void add_in_page_program(const char* command, int (*main)(int, char**)) {
    if (program_count < most_programs) programs[program_count++] = {command, main};
}

static std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

static int interpret(const std::string& line) {
    std::vector<std::string> words = words_of(line);
    if (words.empty()) return 0;
    for (int i = 0; i < program_count; ++i) {
        if (words[0] != programs[i].command) continue;
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        return programs[i].main(static_cast<int>(words.size()), argv.data());
    }
    std::fprintf(stderr, "sh: 1: %s: not found\n", words[0].c_str());
    return status_not_found;
}

void run_program(const text& command_line) {
    if (command_line.size() > longest_command_line) fail("Illegal function call");
    machine& m = *the_machine;
    if (screen.mode == video_mode::text) m.cursor_visible = 1;
    std::fflush(stdout);
    set_process_state(process_state::waiting_child);
    interpret(command_line); // no program reads a command's exit code
    set_process_state(process_state::running);
    m.cursor_visible = 0;
    if (m.power_off.load()) power_off_exit();

    take_hardware_cursor();
    sync_hardware_cursor();
    if (screen.cursor_row == screen.rows) line_end();
}
