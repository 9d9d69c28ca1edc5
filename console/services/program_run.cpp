// A program's start and end: the start-up screen mode, the run-time error
// report and the end that restores the screen.
#include "program_run.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "files.h"
#include "program_life.h"
#include "screen_internal.h"

// Brackets a program's run: attach_program joins the machine and records the screen mode found
// there, and end_program closes the files, puts that mode back and hands over to leave_program.
// report_error prints its message and takes the same ending, with error_ending set so that
// end_program can hold the screen for a key. set_program_aside and bring_program_back carry
// startup_mode and error_ending, along with the screen and slot, across a child in the same
// process.
static video_mode startup_mode = video_mode::text;
static bool stdin_console = false;
static bool stdout_console = false;
static bool error_ending = false;

void attach_program(machine* m, int parent_slot, const char* name) {
    // Has to come first: it sets the_machine, which read_screen_state reads through.
    join_machine(m, parent_slot, name);
    read_screen_state();
    startup_mode = screen.mode;
    reset_graphics_state();
}

// ---------------------------------------------------------------- ending

void set_console(bool input_is_console, bool output_is_console) {
    stdin_console = input_is_console;
    stdout_console = output_is_console;
}

void restore_startup_mode() {
    if (screen.mode != startup_mode) set_screen_mode(startup_mode);
}

// The pause before the key prompt waits: long enough to let go of the key
// that caused the error.
constexpr useconds_t prompt_pause_us = 100000;

void end_program() {
    close_all_files();
    if (error_ending && stdin_console && stdout_console) {
        line_end();
        for (char c : std::string("Hit any key to return to system")) put_char(c);
        std::fflush(stdout);
        usleep(prompt_pause_us);
        // Keys pressed during the pause are dropped here, so only a later one answers the prompt.
        discard_keys(*the_machine);
        while (poll_key().empty()) {
        }
        line_end();
    }
    restore_startup_mode();
    bool after_error = error_ending;
    // Cleared before leaving, because leave_program may throw and the process then lives on; a
    // later normal end would otherwise ask for a key too.
    error_ending = false;
    leave_program(after_error);
}

static bool same_file(int a, int b) {
    struct stat x, y;
    // Inode numbers are unique only within a device, so both must match; a failed fstat counts as
    // different files, and report_error then writes its line to standard error as well.
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void report_error(const console_error& error) {
    if (error.user_break) {
        discard_keys(*the_machine);
        for (char c : std::string("*Break*")) put_char(c);
        line_end();
    } else {
        char place[16];
        std::snprintf(place, sizeof place, "%04X:%04X", error.segment, error.offset);
        std::string line =
            std::string(error.what()) + " in module " + module_name() + " at address " + place;
        line_end();
        for (char c : line) put_char(static_cast<uint8_t>(c));
        line_end();
        // Text mode already echoed the line to standard output.
        bool echoed = screen.mode == video_mode::text && same_file(1, 2);
        std::fflush(stdout);
        if (!echoed) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A break sets this too, so it gets the same key prompt as an error.
    error_ending = true;
    end_program();
}

// ---------------------------------------------------------------- a child in this process

bool set_program_aside(program_aside& saved) {
    // On refusal nothing has been written to saved.
    if (!set_files_aside()) return false;
    saved.screen = screen;
    saved.graphics = current_graphics_state();
    saved.startup_mode = startup_mode;
    saved.error_ending = error_ending;
    saved.slot = program_slot();
    std::snprintf(saved.module, sizeof saved.module, "%s", module_name());
    return true;
}

void bring_program_back(const program_aside& saved) {
    bring_files_back();
    screen = saved.screen;
    set_graphics_state(saved.graphics);
    startup_mode = saved.startup_mode;
    error_ending = saved.error_ending;
    set_program_place(saved.slot, saved.module);
}
