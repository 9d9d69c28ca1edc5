#include "machine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "palette.h"

// ---------------------------------------------------------------- the block

machine* create_machine(clock_source clock, int* fd) {
    // No close-on-exec: the descriptor is how children find the machine.
    int descriptor = memfd_create("kolikkari-machine", 0);
    if (descriptor < 0) return nullptr;
    if (ftruncate(descriptor, sizeof(machine)) != 0) {
        close(descriptor);
        return nullptr;
    }
    void* block = mmap(nullptr, sizeof(machine), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (block == MAP_FAILED) {
        close(descriptor);
        return nullptr;
    }
    machine* m = new (block) machine{};
    m->magic = machine_magic;
    m->size = sizeof(machine);
    m->clock = clock;
    m->start_hundredths = 12 * 3600 * 100;
    m->mode = video_mode::text;
    m->cursor_row = 1;
    m->cursor_column = 1;
    load_default_palette(*m, video_mode::text); // the colours the BIOS sets at power-on
    blank_text_cells(*m);
    *fd = descriptor;
    return m;
}

machine* attach_machine(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size != static_cast<off_t>(sizeof(machine)))
        return nullptr;
    void* block = mmap(nullptr, sizeof(machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return nullptr;
    machine* m = static_cast<machine*>(block);
    if (m->magic != machine_magic || m->size != sizeof(machine)) {
        munmap(block, sizeof(machine));
        return nullptr;
    }
    return m;
}

void blank_text_cells(machine& m) {
    for (auto& row : m.text_cells)
        for (auto& cell : row) {
            cell[0] = ' ';
            cell[1] = text_attribute;
        }
}

void switch_off(machine& m) {
    m.power_off.store(1);
    signal_event(m);
}

// ---------------------------------------------------------------- environment

std::string machine_environment_entry(int fd, int parent_slot) {
    return std::string(machine_variable) + "=" + std::to_string(fd) + ":" +
           std::to_string(parent_slot);
}

bool is_machine_entry(const char* entry) {
    size_t n = std::strlen(machine_variable);
    return std::strncmp(entry, machine_variable, n) == 0 && entry[n] == '=';
}

bool parse_machine_variable(const char* value, int* fd, int* parent_slot) {
    int n = 0;
    if (std::sscanf(value, "%d:%d%n", fd, parent_slot, &n) != 2 || value[n] != '\0') return false;
    return *fd >= 0 && *parent_slot >= -1 && *parent_slot < process_slot_count;
}

// ---------------------------------------------------------------- futexes

static long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

void futex_wake_all(std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE, INT_MAX, nullptr);
}

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, int64_t timeout_ns) {
    if (timeout_ns < 0) {
        futex(word, FUTEX_WAIT, expected, nullptr);
        return;
    }
    timespec timeout{static_cast<time_t>(timeout_ns / 1000000000),
                     static_cast<long>(timeout_ns % 1000000000)};
    futex(word, FUTEX_WAIT, expected, &timeout);
}

void signal_event(machine& m) {
    m.event_count.fetch_add(1);
    futex_wake_all(m.event_count);
}

void signal_change(machine& m) {
    m.change_count.fetch_add(1);
    futex_wake_all(m.change_count);
}

// ---------------------------------------------------------------- keyboard

bool push_key(machine& m, key_entry key) {
    uint32_t tail = m.key_tail.load();
    uint32_t next = (tail + 1) % key_buffer_size;
    if (next == m.key_head.load()) {
        m.beep_count.fetch_add(1);
        signal_change(m);
        return false;
    }
    m.keys[tail] = key;
    m.key_tail.store(next);
    signal_event(m);
    return true;
}

bool pop_key(machine& m, key_entry* key) {
    uint32_t head = m.key_head.load();
    if (head == m.key_tail.load()) return false;
    *key = m.keys[head];
    m.key_head.store((head + 1) % key_buffer_size);
    return true;
}

int keys_waiting(const machine& m) {
    return static_cast<int>((m.key_tail.load() + key_buffer_size - m.key_head.load()) %
                            key_buffer_size);
}

void discard_keys(machine& m) {
    m.key_head.store(m.key_tail.load());
}

// ---------------------------------------------------------------- clock

// Nanoseconds since local midnight.
static int64_t host_nanoseconds_today() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    return seconds * 1000000000 + now.tv_nsec;
}

static uint64_t host_ticks_today() {
    unsigned __int128 ns = host_nanoseconds_today();
    uint64_t ticks = static_cast<uint64_t>(ns * pit_hz / (pit_counts_per_tick * 1000000000ull));
    return ticks < ticks_per_day ? ticks : ticks_per_day - 1;
}

uint32_t time_of_day_hundredths(const machine& m) {
    if (m.clock == clock_source::host) return hundredths_of_ticks(host_ticks_today());
    return (m.start_hundredths + hundredths_of_ticks(m.tick_count.load())) % hundredths_per_day;
}

int64_t nanoseconds_to_next_tick() {
    unsigned __int128 ns = host_nanoseconds_today();
    unsigned __int128 tick_ns = pit_counts_per_tick * 1000000000ull;
    unsigned __int128 next = (ns * pit_hz / tick_ns + 1) * tick_ns;
    int64_t wait = static_cast<int64_t>((next + pit_hz - 1) / pit_hz - ns);
    return wait > 0 ? wait : 0;
}
