// A program's life on the machine: attaching at start, the run-time error
// report, the end, and power-off.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "front_end.h"
#include "session.h"

machine* the_machine = nullptr;
int machine_descriptor = -1;

// This program's index in the machine's process table, or -1 without one.
static int slot = -1;
// Padded with blanks to eight characters, as attach_program formats it and report_error prints it.
static char module[9] = "        ";
static video_mode startup_mode = video_mode::text;
static bool stdin_console = false;
static bool stdout_console = false;
static bool error_ending = false;
static bool window_open = false;
// When set, the end of a program is a thrown program_exit instead of the end of the process.
bool end_program_throws = false;

int program_slot() {
    return slot;
}
const char* module_name() {
    return module;
}

// The state is stored before the count moves, so a waiter woken by the count finds the new state.
// Without a slot nothing is published.
void set_process_state(process_state state) {
    if (slot < 0) return;
    machine& m = *the_machine;
    m.processes[slot].state.store(static_cast<uint32_t>(state));
    m.process_count.fetch_add(1);
    futex_wake_all(m.process_count);
}

// A free slot, or one whose program has ended.
static int take_slot(machine& m, int parent_slot) {
    for (int i = 0; i < process_slot_count; ++i) {
        process_slot& s = m.processes[i];
        // Both expected values are set afresh for each slot, because a failed exchange overwrites
        // them with what it found. The exchanges are atomic, so two programs starting together
        // cannot both turn the same free pid into their own.
        int32_t free_pid = 0;
        uint32_t ended = static_cast<uint32_t>(process_state::ended);
        bool taken =
            s.pid.compare_exchange_strong(free_pid, getpid()) ||
            s.state.compare_exchange_strong(ended, static_cast<uint32_t>(process_state::running));
        if (!taken) continue;
        s.pid.store(getpid());
        s.parent_slot = parent_slot;
        s.idle_event.store(0);
        return i;
    }
    return -1;
}

// The order matters: set_process_state needs the_machine and slot, and startup_mode is taken from
// the screen state just read. The name is cut or padded to eight characters: "EDIT" gets four
// blanks, "LONGPROGRAM" becomes "LONGPROG".
void attach_program(machine* m, int parent_slot, const char* name) {
    the_machine = m;
    std::snprintf(module, sizeof module, "%-8.8s", name);
    slot = take_slot(*m, parent_slot);
    set_process_state(process_state::running);
    read_screen_state();
    startup_mode = screen.mode;
    reset_graphics_state();
}

// ---------------------------------------------------------------- ending

void stop_front_end() {
    if (window_open) close_window_front_end();
    window_open = false;
}

// The common last step of a normal end, an error and a power-off. The exit status is 0 after an
// error too.
[[noreturn]] static void exit_program() {
    std::fflush(stdout);
    if (end_program_throws) {
        // The flag travels in the exception and is cleared here, so that a later run in this
        // process does not start as a failed one. The slot's state and the window stay as they
        // are.
        bool after_error = error_ending;
        error_ending = false;
        throw program_exit{after_error};
    }
    set_process_state(process_state::ended);
    stop_front_end();
    std::exit(0);
}

void power_off_exit() {
    exit_program();
}

void restore_startup_mode() {
    if (screen.mode != startup_mode) set_screen_mode(startup_mode);
}

// The pause before the key prompt waits: long enough to let go of the key
// that caused the error.
constexpr useconds_t prompt_pause_us = 100000;

// Does not return: exit_program either throws or ends the process.
void end_program() {
    close_all_files();
    // The prompt needs a person at both ends; with input or output redirected the program ends
    // without waiting.
    if (error_ending && stdin_console && stdout_console) {
        line_end();
        for (char c : std::string("Hit any key to return to system")) put_char(c);
        std::fflush(stdout);
        usleep(prompt_pause_us);
        // Keys typed before or during the pause must not answer the prompt.
        discard_keys(*the_machine);
        while (poll_key().empty()) {
        }
        line_end();
    }
    // After the prompt, so that the error message is read in the mode it was written in.
    restore_startup_mode();
    exit_program();
}

// Compares device and inode, so two descriptors opened separately on one file match. A closed
// descriptor matches nothing.
static bool same_file(int a, int b) {
    struct stat x, y;
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

void report_error(const console_error& error) {
    if (error.user_break) {
        discard_keys(*the_machine);
        for (char c : std::string("*Break*")) put_char(c);
        line_end();
    } else {
        // Segment 0x1A and offset 0x2F print as 001A:002F.
        char place[16];
        std::snprintf(place, sizeof place, "%04X:%04X", error.segment, error.offset);
        std::string line =
            std::string(error.what()) + " in module " + module + " at address " + place;
        line_end();
        for (char c : line) put_char(static_cast<uint8_t>(c));
        line_end();
        // Text mode already echoed the line to standard output.
        bool echoed = screen.mode == video_mode::text && same_file(1, 2);
        // Flushed first, so that earlier output comes before the error line where both streams
        // share a destination.
        std::fflush(stdout);
        if (!echoed) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // Makes end_program show the key prompt and exit_program report an error.
    error_ending = true;
    end_program();
}

// ---------------------------------------------------------------- start

static void power_off_signal(int) {
    // With no machine there is no poll that could notice the flag, so the process ends at once.
    if (!the_machine) std::_Exit(0);
    // The handler itself only raises the flag; the program leaves at its next poll, in
    // note_any_poll. Moving event_count as well as waking the sleepers keeps a program just about
    // to sleep on the old count from doing so.
    the_machine->power_off.store(1);
    the_machine->event_count.fetch_add(1);
    futex_wake_all(the_machine->event_count);
}

// The value is "descriptor:parent slot", such as "5:0"; a parent of -1 means none. The globals are
// set only once attaching has succeeded.
static bool attach_inherited(const char* value, int* parent) {
    int fd = -1;
    if (std::sscanf(value, "%d:%d", &fd, parent) != 2 || *parent < -1 ||
        *parent >= process_slot_count)
        return false;
    machine* m = attach_machine(fd);
    if (!m) return false;
    machine_descriptor = fd;
    the_machine = m;
    return true;
}

int run_console_program(const char* name, void (*main_routine)()) {
    // The trimmed, lower-case copy is for the messages here; attach_program gets the name as
    // given.
    std::string program(name);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    int parent = -1;
    // A program that inherits a machine opens no window, so window_open stays false and its end
    // leaves the window alone. Without the variable this program creates the machine and has no
    // parent.
    if (const char* inherited = std::getenv(machine_variable)) {
        if (!attach_inherited(inherited, &parent)) {
            std::fprintf(stderr, "%s: %s does not name a machine to attach to\n", program.c_str(),
                         machine_variable);
            return 1;
        }
    } else {
        int fd = -1;
        machine* m = create_machine(clock_source::host, &fd);
        if (!m) {
            std::fprintf(stderr, "%s: cannot create the machine\n", program.c_str());
            return 1;
        }
        std::string reason;
        if (!open_window_front_end(*m, &reason)) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), reason.c_str());
            return 1;
        }
        window_open = true;
        machine_descriptor = fd;
        the_machine = m;
    }
    // Installed once the_machine is set, so these signals become a power-off that the program
    // notices at a poll.
    struct sigaction action {};
    action.sa_handler = power_off_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A write to a closed pipe then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    stdin_console = isatty(0);
    stdout_console = isatty(1);
    attach_program(the_machine, parent, name);
    // end_program is inside the try, so a console_error thrown while ending is reported like one
    // from the program itself.
    try {
        main_routine();
        end_program();
    } catch (const console_error& error) {
        report_error(error);
    }
    return 0;
}
