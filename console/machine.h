// The virtual PC that every program of a session shares: one plain struct in a
// shared-memory block. The first program (or the driver) creates it; children
// inherit its descriptor through the environment and attach to the same block.
#pragma once

#include <atomic>
#include <cstdint>

constexpr uint32_t machine_magic = 0x4b4f4c31; // "KOL1"
constexpr const char* machine_variable = "KOLIKKARI_MACHINE";

// Video geometry of the three modes the programs use.
constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int mode13_width = 320;
constexpr int mode13_height = 200;
constexpr int frame_buffer_size = 65536; // the A000h segment; 64000 to 65535 are not shown
constexpr int mode12_width = 640;
constexpr int mode12_height = 480;
constexpr int dac_entries = 256;
constexpr uint8_t text_attribute = 7; // light grey on black

enum class video_mode : uint8_t { text = 3, mode_13h = 0x13, mode_12h = 0x12 };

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

// PC clock: 1193182 / 65536 ticks a second, 0x1800B0 ticks a day.
constexpr uint64_t pit_hz = 1193182;
constexpr uint64_t ticks_per_day = 0x1800B0;
constexpr uint32_t hundredths_per_day = 8640000;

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
