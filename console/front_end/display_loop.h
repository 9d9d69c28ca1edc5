// What every display loop does alike: the thread it runs in, when it looks at
// the machine, whether a frame is due, and the beeps it has not sounded yet.
// A front end's own file says what it draws and which host events it reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "machine.h"

// ---------------------------------------------------------------- the thread

// The display thread and the program's thread meet only here: the program's
// thread starts and stops it, the display thread sleeps on wake_descriptor
// (beside its own host descriptors) and ends once stop_requested is set.
struct display_thread {
    std::thread thread;
    std::atomic<bool> stop_requested{false};
    int wake_descriptor = -1; // an eventfd (non-blocking): the stop, and any other reason to look
};
// Starts body on a thread of its own with SIGINT, SIGTERM and SIGHUP blocked
// there: they go to the program's thread, whose handlers switch the machine off.
void start_display_thread(display_thread& t, void (*body)());
// Wakes the thread to look again (a stop, a new size); safe from a signal handler.
void wake_display_thread(display_thread& t);
// Asks it to stop, wakes it and waits for it. Does nothing when no thread
// runs or when called from the display thread itself.
void stop_display_thread(display_thread& t);
// Reads away the wakes so far (the descriptor polled readable).
void clear_display_wakes(display_thread& t);

// ---------------------------------------------------------------- looking

// After a key the screen is looked at this often for the program's answer,
// for this long, so that the answer shows in the next frame.
constexpr uint64_t answer_watch_ms = 1;
constexpr uint64_t answer_watch_span_ms = 50;
// A quiet screen changes only after a key or a PC clock tick: between keys it
// is looked at this long after each tick, when the program has had its turn.
constexpr int64_t tick_look_margin_ns = 3000000;

// When the screen is looked at next, for a loop that has nothing due.
struct look_timing {
    uint64_t watch_until_ms = 0; // watching for the answer to a key until then
};
// A key went into the machine at now_ms.
void key_pushed(look_timing& t, uint64_t now_ms);
// Milliseconds until the next look: every answer_watch_ms while a key's answer
// is awaited, else just after the next PC clock tick.
uint64_t wait_before_look(const look_timing& t, uint64_t now_ms);
// Whether a frame may be drawn now: next_frame_ms is when the last one drawn
// allows the next, by the front end's own frame rate.
inline bool frame_due(uint64_t now_ms, uint64_t next_frame_ms) {
    return now_ms >= next_frame_ms;
}

// ---------------------------------------------------------------- the way out

// Ctrl-Break twice within this long switches the machine off, as Ctrl-Alt-Q
// does: a way out every keyboard and terminal sends (Ctrl-\ is a terminal's
// Ctrl-Break), and no program needs two breaks in a row.
constexpr uint64_t double_break_ms = 1000;
struct break_watch {
    uint64_t last_break_ms = 0; // 0: none yet
};
// Whether key, pressed at now_ms, is a Ctrl-Break that follows another within
// double_break_ms (the machine is then to be switched off, the key dropped).
// Here in the header: the page, which has no display thread, keeps it too.
inline bool second_break(break_watch& w, const key_entry& key, uint64_t now_ms) {
    if (key.kind != key_kind::ctrl_break) return false;
    if (w.last_break_ms > 0 && now_ms - w.last_break_ms <= double_break_ms) return true;
    w.last_break_ms = now_ms;
    return false;
}

// ---------------------------------------------------------------- beeps

struct beep_listener {
    uint32_t heard = 0; // the machine's beep_count as last heard
};
// Takes the beeps so far as heard (at opening).
void listen_from_now(beep_listener& b, const machine& m);
// How many beeps the machine made since the last call, now taken as heard.
uint32_t new_beeps(beep_listener& b, const machine& m);

// The host's monotonic clock in milliseconds, for every display loop's timing.
uint64_t display_now_ms();
