// The virtual PC that every program of a session shares: one plain struct in a
// shared-memory block. The first program (or the driver) creates it; children
// inherit its descriptor through the environment and attach to the same block.
//
// The block is shared with other processes, so nothing read from it is
// trusted as an index: the key ring's positions are masked, the video mode and
// the clock source are checked when a program attaches, and every other field
// that selects a place in an array is checked where it is used.
//
// Descriptors. Standard input, output and error may be closed when a program
// starts; a descriptor made then would take their number and the first text
// printed would land in it. The programs and the driver therefore open
// /dev/null on 0 to 2 when they find them closed (reserve_standard_descriptors),
// and the descriptors made here are moved above 2 in any case.
//
// The owner. The process that made the machine (the program that shows it in
// a window, or the driver) holds the only write end of a pipe, the lifeline;
// every program on the machine inherits the read end. However the owner ends,
// SIGKILL and aborts included, the kernel closes the write end and the read end
// reports a hang-up. No program sleeps on the machine longer than
// owner_check_ns at a time, and after every wake it looks at the lifeline (a
// poll that does not wait; waiting for a child polls it with the child). When
// it has hung up, the program switches the machine off, which wakes every other
// program at once, and ends as a power-off ends it, with exit code 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "pc.h"

constexpr uint32_t machine_magic = 0x4b4f4c31; // "KOL1"

// One key as the BIOS buffer holds it.
enum class key_kind : uint8_t {
    code,    // ascii (0 for keys without a character) and scan code
    nothing, // a key that yields no text at all
    ctrl_break,
};
struct key_entry {
    key_kind kind;
    uint8_t ascii;
    uint8_t scan;
};

// 16 slots hold 15 keys, as the BIOS ring does; a key that finds it full is dropped with a beep.
constexpr int key_buffer_size = 16;
// The ring's positions are read through this mask, whatever the block holds.
constexpr uint32_t key_position_mask = key_buffer_size - 1;
static_assert((key_buffer_size & (key_buffer_size - 1)) == 0);

enum class clock_source : uint8_t { host, virtual_ticks };

// The time of day a virtual clock starts at unless told otherwise: 12:00:00.00.
constexpr uint32_t default_start_hundredths = 12 * 3600 * 100;

enum class process_state : uint32_t { free, running, idle, waiting_child, ended };

struct process_slot {
    std::atomic<int32_t> pid;         // 0 when free
    int32_t parent_slot;              // slot of the program that started it, -1 for the first
    std::atomic<uint32_t> state;      // a process_state
    std::atomic<uint32_t> idle_event; // event_count seen when it last went idle
};
constexpr int process_slot_count = 32;

struct machine {
    uint32_t magic;
    uint32_t size; // sizeof(machine), so that a mismatched build refuses to attach

    // Futex words. event_count moves on every tick, key and power-off: programs
    // sleep on it. change_count moves on every visible change: the window and the
    // driver watch it. process_count moves when a program's state changes.
    std::atomic<uint32_t> event_count;
    std::atomic<uint32_t> change_count;
    std::atomic<uint32_t> process_count;
    std::atomic<uint32_t> power_off; // 1 once the machine is switched off

    // Whether the front end's keys and text screen are the console (1) or not
    // (0), for the key prompt after a run-time error report. Set by whoever
    // creates the machine, before any program starts; the programs' own
    // standard input and output do not decide it.
    uint8_t console_input;
    uint8_t console_output;

    // Clock. With the host source the time of day is read from the host; with
    // virtual ticks it is start_hundredths plus tick_count ticks.
    clock_source clock;
    uint8_t self_clocked;      // virtual clock without a driver: an idle program moves it one tick
    uint32_t start_hundredths; // time of day at tick 0, 0 to 8639999
    std::atomic<uint64_t> tick_count;

    // Video: what the hardware holds.
    video_mode mode;
    uint8_t text_cells[text_rows][text_columns][2]; // character, attribute
    // The hardware cursor, 1-based: written by the program, read by the window's thread.
    std::atomic<uint8_t> cursor_row;
    std::atomic<uint8_t> cursor_column;
    std::atomic<uint8_t> cursor_visible;
    uint8_t frame_buffer[frame_buffer_size]; // mode 13h, one byte a pixel
    uint8_t mode12_pixels[mode12_height]
                         [mode12_width]; // mode 12h, one colour index 0 to 15 a pixel
    uint8_t dac[dac_entries][3];         // red, green, blue, 0 to 63
    uint8_t dac_write_index;             // port 3C8h
    uint8_t dac_component;               // 0 red, 1 green, 2 blue

    // Keyboard: a ring written by one front end and read by the running program.
    key_entry keys[key_buffer_size];
    std::atomic<uint32_t> key_head; // next to read, 0 to 15 (read masked)
    std::atomic<uint32_t> key_tail; // next to write, 0 to 15 (read masked)

    std::atomic<uint32_t> beep_count;

    process_slot processes[process_slot_count];
};

// Creating and attaching. create_machine returns the block mapped, with the
// descriptor that children inherit in *fd (above 2). attach_machine refuses
// (nullptr) a descriptor that is not a block of this build, or a block whose
// video mode or clock source is none of the known ones.
machine* create_machine(clock_source clock, int* fd);
// Fills a zeroed block as the PC is at power-on (create_machine does it).
void power_on(machine& m, clock_source clock);
machine* attach_machine(int fd);

// Opens /dev/null on each of the descriptors 0 to 2 that is closed.
void reserve_standard_descriptors();
// The same open file on the lowest free descriptor above 2 when fd is 0 to 2
// (which is then closed); fd itself otherwise; -1 on failure.
int move_above_standard(int fd, bool close_on_exec);

// ---------------------------------------------------------------- the owner

// The longest a program sleeps on the machine before it looks at the lifeline.
constexpr int64_t owner_check_ns = 100000000;

// Makes the lifeline: *read_end (inherited by children) and *write_end
// (close-on-exec, kept by the owner alone), both above 2. False on failure.
bool make_lifeline(int* read_end, int* write_end);
// True for a descriptor that can be a lifeline's read end (a pipe opened for reading).
bool is_lifeline(int read_end);
// True once every copy of the write end is closed: the owner has ended.
bool lifeline_cut(int read_end);

// Futex helpers on the machine's words (shared between processes).
void futex_wake_all(std::atomic<uint32_t>& word);
// Sleeps while word == expected, at most timeout_ns (negative: no limit).
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, int64_t timeout_ns);

// Moves the machine's event or change counter and wakes whoever sleeps on it.
void signal_event(machine& m);
void signal_change(machine& m);

// Keyboard buffer operations shared by the programs and the front ends.
bool push_key(machine& m, key_entry key); // false when the buffer is full (the key is lost)
bool pop_key(machine& m, key_entry* key); // false when empty
int keys_waiting(const machine& m);
void discard_keys(machine& m);

// The time of day in hundredths of a second, as the clock source gives it.
//
// A seam for tests of the host clock: KOLIKKARI_HOST_CLOCK_STEP="EPOCH:SECONDS"
// makes the host clock read SECONDS later (earlier when negative) from the host
// time EPOCH (seconds since 1970) on, as if the host's clock had been set then.
// EPOCH 0 gives a fixed offset, to start a window session just before
// midnight. Only the host clock source (the window) reads it.
constexpr const char* host_clock_step_variable = "KOLIKKARI_HOST_CLOCK_STEP";
uint32_t time_of_day_hundredths(const machine& m);
// Nanoseconds until the host clock's next PC tick.
int64_t nanoseconds_to_next_tick();
// The host's monotonic clock in nanoseconds, for real-time limits and waits
// that a change of the time of day must not stretch.
int64_t monotonic_ns();

// The row of dots y of the screen in the hardware's current graphics mode.
inline uint8_t* pixel_row(machine& m, int y) {
    if (m.mode == video_mode::mode_13h) return m.frame_buffer + y * mode13_width;
    return m.mode12_pixels[y];
}
inline const uint8_t* pixel_row(const machine& m, int y) {
    if (m.mode == video_mode::mode_13h) return m.frame_buffer + y * mode13_width;
    return m.mode12_pixels[y];
}
// Every text cell blank in the text attribute.
void blank_text_cells(machine& m);

// Switches the machine off: every program on it ends with exit code 0.
void switch_off(machine& m);

// ---------------------------------------------------------------- environment

// A child finds the machine through one environment variable: the block's
// descriptor, the slot of the program that started it and the lifeline's read
// end, "FD:SLOT:LIFELINE".
constexpr const char* machine_variable = "KOLIKKARI_MACHINE";
std::string machine_environment_entry(int fd, int parent_slot, int lifeline);
// True for the environment entry that names a machine (exactly that name).
bool is_machine_entry(const char* entry);
// Reads a machine variable's value; false unless it is exactly "FD:SLOT:LIFELINE"
// in decimal, with descriptors from 3 to INT_MAX, two different ones, and a
// slot from -1 to process_slot_count - 1.
bool parse_machine_variable(const char* value, int* fd, int* parent_slot, int* lifeline);
