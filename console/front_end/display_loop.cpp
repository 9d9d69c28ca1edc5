/*
 * Runs a display loop's thread and tells the loop how long to sleep and how many beeps are new. A
 * stop sets a flag, writes to the eventfd the thread sleeps on and joins. Times passed in must
 * share one clock, since a key's time is compared with later ones.
 */
#include "display_loop.h"

#include <csignal>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

static void (*display_body)() = nullptr;

static void run_display_body() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    // Blocked before the body runs, so that threads it creates inherit the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    display_body();
}

void start_display_thread(display_thread& t, void (*body)()) {
    if (t.wake_descriptor < 0) t.wake_descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    t.stop_requested.store(false);
    display_body = body;
    t.thread = std::thread(run_display_body);
}

void wake_display_thread(display_thread& t) {
    uint64_t one = 1;
    // A wake that cannot be written still ends within a look: the thread
    // looks at stop_requested at least once a PC clock tick.
    ssize_t written = write(t.wake_descriptor, &one, sizeof one);
    (void)written;
}

void stop_display_thread(display_thread& t) {
    if (!t.thread.joinable() || t.thread.get_id() == std::this_thread::get_id()) return;
    // Set before the wake: a thread woken first could see no stop and sleep again.
    t.stop_requested.store(true);
    wake_display_thread(t);
    t.thread.join();
}

void clear_display_wakes(display_thread& t) {
    uint64_t count;
    // One read resets the eventfd's count, however many wakes were written.
    ssize_t n = read(t.wake_descriptor, &count, sizeof count);
    (void)n;
}

void key_pushed(look_timing& t, uint64_t now_ms) {
    t.watch_until_ms = now_ms + answer_watch_span_ms;
}

uint64_t wait_before_look(const look_timing& t, uint64_t now_ms) {
    if (now_ms < t.watch_until_ms) return answer_watch_ms;
    // Division drops the part millisecond and 1 makes up for it: 13.4 ms gives 14, never a look
    // too early.
    return static_cast<uint64_t>((nanoseconds_to_next_tick() + tick_look_margin_ns) / 1000000 + 1);
}

void listen_from_now(beep_listener& b, const machine& m) {
    b.heard = m.beep_count.load();
}

uint32_t new_beeps(beep_listener& b, const machine& m) {
    uint32_t now = m.beep_count.load();
    // Unsigned subtraction stays right when the counter wraps: from 4294967295 to 1 is 2 beeps.
    uint32_t count = now - b.heard;
    b.heard = now;
    return count;
}

uint64_t display_now_ms() {
    return static_cast<uint64_t>(monotonic_ns() / 1000000);
}
