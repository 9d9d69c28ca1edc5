// Keeping a polling program cool: the programs busy-poll the clock and the
// keyboard, and after many polls in a row with nothing new the next poll sleeps
// until the next tick or key. A program sees the same values as a fast busy
// loop would; only the number of idle passes changes.
#include <cstdlib>

#include "idle.h"
#include "program_life.h"

// More than the 100 polls of a keyboard flush, so a flush never sleeps.
constexpr uint32_t idle_poll_limit = 128;
// With the host clock a sleep ends at the next tick; a little later is safe.
constexpr int64_t tick_margin_ns = 200000;
#ifdef __EMSCRIPTEN__
// In the page every sleep costs the browser a task of its own, a few hundred
// microseconds. A program that polls only the keyboard sees nothing new at a
// tick: after a tick's sleep with no reading of the clock and nothing new, it
// sleeps until a key, or a second at most.
constexpr int64_t keyboard_sleep_ns = 1000000000;
// A program that has read the clock and seen nothing new since can see
// nothing new before the next tick or key: it sleeps at its second quiet
// poll, not after many passes of redrawing what is already drawn (a blinking
// screen's loop polls two or three times a pass). A flush of the keyboard
// alone still never sleeps.
constexpr uint32_t clock_poll_limit = 2;
#else
constexpr int64_t keyboard_sleep_ns = 0; // none: the next tick
constexpr uint32_t clock_poll_limit = idle_poll_limit;
#endif

static uint32_t quiet_polls = 0;
static bool quiet_clock = false; // the clock read since the last news
static bool quiet_sleep = false; // a sleep since the last news
static uint32_t seen_event = 0;
static uint32_t seen_change = 0;

static void sleep_until_event(uint32_t event, bool keyboard_only) {
    machine& m = *the_machine;
    if (m.clock == clock_source::host) {
        // A tick is shorter than owner_check_ns; the page, which sleeps
        // longer, has no owner to check.
        int64_t timeout = keyboard_only && keyboard_sleep_ns > 0
                              ? keyboard_sleep_ns
                              : nanoseconds_to_next_tick() + tick_margin_ns;
        futex_wait(m.event_count, event, timeout);
        check_owner();
        return;
    }
    if (m.self_clocked) {
        m.tick_count.fetch_add(1);
        signal_event(m);
        return;
    }
    // Virtual clock: tell the driver that this program waits, then sleep until
    // it moves the clock, types a key or powers off.
    int slot = program_slot();
    if (slot >= 0) {
        m.processes[slot].idle_event.store(event);
        set_process_state(process_state::idle);
    }
    while (m.event_count.load() == event && !m.power_off.load()) {
        futex_wait(m.event_count, event, owner_check_ns);
        check_owner();
    }
    if (slot >= 0) set_process_state(process_state::running);
}

static void note_any_poll(bool news, bool clock) {
    machine& m = *the_machine;
    if (m.power_off.load(std::memory_order_relaxed)) power_off_exit();
    mark_pending_change();
    uint32_t event = m.event_count.load();
    uint32_t change = m.change_count.load(std::memory_order_relaxed);
    if (news || event != seen_event || change != seen_change) {
        seen_event = event;
        seen_change = change;
        quiet_polls = 0;
        quiet_clock = quiet_sleep = false;
        return;
    }
    quiet_clock = quiet_clock || clock;
    bool clock_limit = quiet_clock && m.clock == clock_source::host;
    if (++quiet_polls < (clock_limit ? clock_poll_limit : idle_poll_limit)) return;
    quiet_polls = 0;
    bool keyboard_only = quiet_sleep && !quiet_clock;
    quiet_sleep = true;
    sleep_until_event(event, keyboard_only);
}

void note_poll(bool news) {
    note_any_poll(news, false);
}

void note_clock_poll(bool news) {
    note_any_poll(news, true);
}
