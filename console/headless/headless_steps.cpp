// The driver's steps that are the same whether the programs are processes or,
// in the page, routines on a stack of their own: typing, ticking, running.
#include "headless.h"

size_t headless_machine::type(const std::vector<key_entry>& keys) {
    size_t taken = 0;
    while (taken < keys.size()) {
        size_t before = taken;
        while (taken < keys.size() && keys_waiting(*m) < key_buffer_size - 1)
            push_key(*m, keys[taken++]);
        settle();
        if (settled) settled();
        if (taken == before) break; // full, and nobody reads: the rest is lost
    }
    for (size_t lost = taken; lost < keys.size(); ++lost) m->beep_count.fetch_add(1);
    return taken;
}

bool headless_machine::tick() {
    m->tick_count.fetch_add(1);
    signal_event(*m);
    bool held = settle();
    if (settled) settled();
    return held;
}

uint64_t headless_machine::ticks() const {
    return m->tick_count.load();
}

bool headless_machine::run(double seconds) {
    uint64_t start = ticks();
    // A machine switched off has nothing left to run.
    while (seconds_of_ticks(ticks() - start) < seconds && !m->power_off.load())
        if (!tick()) return false;
    return true;
}
