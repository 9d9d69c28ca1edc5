/*
 * Works on the shared machine block: fills it at power-on, writes and reads the environment entry
 * that leads children to it, moves keys through its ring and tells the time of day. Where a new
 * key or a power-off must wake sleepers, the state is stored first and the counter moved
 * afterwards, so a program that wakes finds the change in place. The clock has two paths: virtual
 * ticks are counted in the block, while the host clock is read on each call and converted to PC
 * ticks.
 */
#include "machine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "palette.h"

// The block itself, the owner's lifeline and the futexes live in machine_block.cpp
// (processes sharing a block) or machine_block_web.cpp (the page, one process).

// ---------------------------------------------------------------- the screen

void power_on(machine& m, clock_source clock) {
    // Sets just the fields below, so the block must come zeroed: the counters, the ring positions
    // and the process slots count on it.
    m.magic = machine_magic;
    m.size = sizeof(machine);
    m.clock = clock;
    m.start_hundredths = default_start_hundredths;
    m.mode = video_mode::text;
    m.cursor_row = 1;
    m.cursor_column = 1;
    load_default_palette(m, video_mode::text); // the colours the BIOS sets at power-on
    blank_text_cells(m);
}

void blank_text_cells(machine& m) {
    for (auto& row : m.text_cells)
        for (auto& cell : row) {
            cell[0] = ' ';
            cell[1] = text_attribute;
        }
}

void switch_off(machine& m) {
    // The flag goes up before the wake; the other way round, a program could wake, find the
    // machine still on and sleep again.
    m.power_off.store(1);
    signal_event(m);
}

// ---------------------------------------------------------------- environment

std::string machine_environment_entry(int fd, int parent_slot, int lifeline) {
    return std::string(machine_variable) + "=" + std::to_string(fd) + ":" +
           std::to_string(parent_slot) + ":" + std::to_string(lifeline);
}

bool is_machine_entry(const char* entry) {
    size_t n = std::strlen(machine_variable);
    // The test for '=' rejects a longer name that merely begins with this one.
    return std::strncmp(entry, machine_variable, n) == 0 && entry[n] == '=';
}

// A decimal number from lowest to highest at *at, ending at the character end;
// *at moves past that character.
static bool parse_field(const char** at, char end, long long lowest, long long highest,
                        int* value) {
    const char* p = *at;
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return false;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Stops a long run of digits before n can overflow; the bound still lets INT_MIN through
        // to the range check below.
        if (n > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) n = -n;
    if (*p != end || n < lowest || n > highest) return false;
    *value = static_cast<int>(n);
    *at = end == '\0' ? p : p + 1;
    return true;
}

bool parse_machine_variable(const char* value, int* fd, int* parent_slot, int* lifeline) {
    const char* at = value;
    // "5:-1:7" gives descriptor 5, no parent slot and lifeline 7, while "5:-1:5" fails. Each field
    // is written as soon as it parses, so the outputs count only when the result is true.
    return parse_field(&at, ':', 3, INT_MAX, fd) &&
           parse_field(&at, ':', -1, process_slot_count - 1, parent_slot) &&
           parse_field(&at, '\0', 3, INT_MAX, lifeline) && *fd != *lifeline;
}

// ---------------------------------------------------------------- events

void signal_event(machine& m) {
    // futex_wait sleeps only while the word holds the expected value, so moving the count before
    // the wake keeps a program about to sleep on the old count from missing this event.
    m.event_count.fetch_add(1);
    futex_wake_all(m.event_count);
}

void signal_change(machine& m) {
    m.change_count.fetch_add(1);
    futex_wake_all(m.change_count);
}

// ---------------------------------------------------------------- keyboard

bool push_key(machine& m, key_entry key) {
    uint32_t tail = m.key_tail.load() & key_position_mask;
    uint32_t next = (tail + 1) & key_position_mask;
    // Equal positions mean an empty ring, so one slot stays unused: with head 0 and tail 15, next
    // is 0 and the key is dropped.
    if (next == (m.key_head.load() & key_position_mask)) {
        m.beep_count.fetch_add(1);
        signal_change(m);
        return false;
    }
    m.keys[tail] = key;
    // Published only after the slot is filled, so the reader never reaches a position whose key is
    // not there yet.
    m.key_tail.store(next);
    signal_event(m);
    return true;
}

bool pop_key(machine& m, key_entry* key) {
    uint32_t head = m.key_head.load() & key_position_mask;
    if (head == (m.key_tail.load() & key_position_mask)) return false;
    *key = m.keys[head];
    // Frees the slot after the key has been copied out; any earlier, the writer could overwrite
    // it.
    m.key_head.store((head + 1) & key_position_mask);
    return true;
}

int keys_waiting(const machine& m) {
    // The unsigned difference stays right when the tail has wrapped: tail 2 and head 14 give -12,
    // which masks to 4.
    return static_cast<int>((m.key_tail.load() - m.key_head.load()) & key_position_mask);
}

void discard_keys(machine& m) {
    // Only the reader's position moves, so the tail is still changed by push_key alone.
    m.key_head.store(m.key_tail.load() & key_position_mask);
}

// ---------------------------------------------------------------- clock

// The test seam's step: from the host time step_from on, the clock reads
// step_seconds off. Read once.
struct host_clock_step {
    int64_t from = 0, seconds = 0;
};
static host_clock_step read_host_clock_step() {
    host_clock_step step;
    const char* value = std::getenv(host_clock_step_variable);
    long long from, seconds;
    int n = 0;
    // %n holds the length read, so trailing text is refused, as is a step of 365 days or more
    // either way; the step then stays 0, which means none.
    if (value && std::sscanf(value, "%lld:%lld%n", &from, &seconds, &n) == 2 && value[n] == '\0' &&
        seconds > -86400LL * 365 && seconds < 86400LL * 365) {
        step.from = from;
        step.seconds = seconds;
    }
    return step;
}

// Nanoseconds since local midnight.
static int64_t host_nanoseconds_today() {
    static const host_clock_step step = read_host_clock_step();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (step.seconds != 0 && now.tv_sec >= step.from) now.tv_sec += step.seconds;
    // The local time of day moves with the second only, and localtime_r is
    // dear where it asks the browser: once a second, per thread.
    thread_local time_t known_second = -1;
    thread_local int64_t known_seconds = 0;
    if (now.tv_sec != known_second) {
        tm local;
        localtime_r(&now.tv_sec, &local);
        known_seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
        known_second = now.tv_sec;
    }
    // Only the whole seconds are cached; the nanoseconds come from the reading just taken.
    return known_seconds * 1000000000 + now.tv_nsec;
}

static uint64_t host_ticks_today() {
    unsigned __int128 ns = host_nanoseconds_today();
    // The product needs 128 bits: late in the day it is near 86400e9 * 1193182, about 1.03e20,
    // past the 64-bit limit of 1.8e19.
    uint64_t ticks = static_cast<uint64_t>(ns * pit_hz / (pit_counts_per_tick * 1000000000ull));
    // A day of 86400 seconds is slightly longer than ticks_per_day, so its last moments would give
    // a tick beyond the day and are held at the last one.
    return ticks < ticks_per_day ? ticks : ticks_per_day - 1;
}

uint32_t time_of_day_hundredths(const machine& m) {
    if (m.clock == clock_source::host) return hundredths_of_ticks(host_ticks_today());
    // Wraps past midnight: a start of 8639999 plus 5 hundredths reads 4.
    return (m.start_hundredths + hundredths_of_ticks(m.tick_count.load())) % hundredths_per_day;
}

int64_t monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t nanoseconds_to_next_tick() {
    unsigned __int128 ns = host_nanoseconds_today();
    unsigned __int128 tick_ns = pit_counts_per_tick * 1000000000ull;
    // Counted in nanoseconds times pit_hz, where a tick boundary is a whole number: the ticks
    // already passed, plus one, times the length of a tick.
    unsigned __int128 next = (ns * pit_hz / tick_ns + 1) * tick_ns;
    // Rounds the boundary up to a whole nanosecond, so the wait does not end just before the tick.
    // At midnight exactly it comes to about 54.9 ms.
    int64_t wait = static_cast<int64_t>((next + pit_hz - 1) / pit_hz - ns);
    return wait > 0 ? wait : 0;
}
