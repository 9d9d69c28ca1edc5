// The program's place on the machine: its slot and state, and how it leaves.
#include "program_life.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "machine.h"

// Claims a slot for this program in the machine's shared block, publishes its state there and
// marks it ended on exit, which lets take_slot hand it out again. State changes made before
// join_machine or set_program_place has given a slot are dropped. The owner checks and power-off
// leave through leave_program.
machine* the_machine = nullptr;
int machine_descriptor = -1;
int lifeline_descriptor = -1;
bool watching_owner = false;
bool end_program_throws = false;

static int slot = -1;
static char module[9] = "        ";
static void (*front_end_stop)() = nullptr;

int program_slot() {
    return slot;
}
const char* module_name() {
    return module;
}

void set_process_state(process_state state) {
    if (slot < 0) return;
    machine& m = *the_machine;
    m.processes[slot].state.store(static_cast<uint32_t>(state));
    // Counts state changes, not processes; raised after the store, so a waiter that sees the new
    // count finds the new state.
    m.process_count.fetch_add(1);
    futex_wake_all(m.process_count);
}

// A free slot, or one whose program has ended.
static int take_slot(machine& m, int parent_slot) {
    for (int i = 0; i < process_slot_count; ++i) {
        process_slot& s = m.processes[i];
        int32_t free_pid = 0;
        uint32_t ended = static_cast<uint32_t>(process_state::ended);
        // Test and claim are one atomic step, so two programs seeing the same zero pid cannot both
        // claim it.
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

void join_machine(machine* m, int parent_slot, const char* name) {
    the_machine = m;
    // Pads or cuts to 8 characters: "ab" gets six blanks, and the ninth byte holds the terminator.
    std::snprintf(module, sizeof module, "%-8.8s", name);
    slot = take_slot(*m, parent_slot);
    set_process_state(process_state::running);
}

void set_program_place(int program_slot_number, const char* name) {
    slot = program_slot_number;
    std::snprintf(module, sizeof module, "%-8.8s", name);
}

void set_front_end_stop(void (*stop)()) {
    front_end_stop = stop;
}

void leave_program(bool after_error) {
    std::fflush(stdout);
    // Thrown before the state changes, so the catcher must mark the slot ended, as run_child does.
    if (end_program_throws) throw program_exit{after_error};
    set_process_state(process_state::ended);
    if (front_end_stop) front_end_stop();
    front_end_stop = nullptr;
    std::exit(0);
}

void power_off_exit() {
    leave_program(false);
}

void check_owner() {
    if (!watching_owner || !lifeline_cut(lifeline_descriptor)) return;
    // Comes first because power_off_exit does not return.
    switch_off(*the_machine);
    power_off_exit();
}

void check_owner_while_busy() {
    if (!watching_owner) return;
    if (the_machine->power_off.load(std::memory_order_relaxed)) power_off_exit();
    check_owner();
}
