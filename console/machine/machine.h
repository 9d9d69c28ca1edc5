// The virtual PC that every program of a session shares: one plain struct in a
// shared-memory block. The first program (or the driver) creates it; children
// inherit its descriptor through the environment and attach to the same block.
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

enum class clock_source : uint8_t { host, virtual_ticks };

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
    uint8_t cursor_row;                             // hardware cursor, 1-based
    uint8_t cursor_column;
    uint8_t cursor_visible;
    uint8_t frame_buffer[frame_buffer_size];     // mode 13h, one byte a pixel
    uint8_t planes[mode12_height][mode12_width]; // mode 12h, one colour index 0 to 15 a pixel
    uint8_t dac[dac_entries][3];                 // red, green, blue, 0 to 63
    uint8_t dac_write_index;                     // port 3C8h
    uint8_t dac_component;                       // 0 red, 1 green, 2 blue

    // Keyboard: a ring written by one front end and read by the running program.
    key_entry keys[key_buffer_size];
    std::atomic<uint32_t> key_head; // next to read
    std::atomic<uint32_t> key_tail; // next to write

    std::atomic<uint32_t> beep_count;

    process_slot processes[process_slot_count];
};

// Creating and attaching. create_machine returns the block mapped, with the
// descriptor that children inherit in *fd.
machine* create_machine(clock_source clock, int* fd);
machine* attach_machine(int fd);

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
uint32_t time_of_day_hundredths(const machine& m);
// Nanoseconds until the host clock's next PC tick.
int64_t nanoseconds_to_next_tick();

// The row of dots y of the screen in the hardware's current graphics mode.
inline uint8_t* pixel_row(machine& m, int y) {
    if (m.mode == video_mode::mode_13h) return m.frame_buffer + y * mode13_width;
    return m.planes[y];
}
inline const uint8_t* pixel_row(const machine& m, int y) {
    if (m.mode == video_mode::mode_13h) return m.frame_buffer + y * mode13_width;
    return m.planes[y];
}
// Every text cell blank in the text attribute.
void blank_text_cells(machine& m);

// Switches the machine off: every program on it ends with exit code 0.
void switch_off(machine& m);

// ---------------------------------------------------------------- environment

// A child finds the machine through one environment variable: the block's
// descriptor and the slot of the program that started it, "FD:SLOT".
constexpr const char* machine_variable = "KOLIKKARI_MACHINE";
std::string machine_environment_entry(int fd, int parent_slot);
// True for the environment entry that names a machine (exactly that name).
bool is_machine_entry(const char* entry);
// Reads a machine variable's value; false unless it is exactly "FD:SLOT" with
// a slot from -1 to process_slot_count - 1.
bool parse_machine_variable(const char* value, int* fd, int* parent_slot);
