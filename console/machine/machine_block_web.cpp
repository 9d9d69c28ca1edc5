// The block in the page: every program runs in the one process of the page,
// so the block is ordinary memory, there is no lifeline, and a wait on one of
// its words gives the browser its turn until a wake or the timeout.
#include <emscripten.h>
#include <new>

#include "machine.h"
#include "machine_page.h"

machine* create_machine(clock_source clock, int* fd) {
    static machine block;
    machine* m = new (&block) machine{};
    power_on(*m, clock);
    *fd = -1;
    return m;
}

machine* attach_machine(int) {
    return nullptr;
}

void reserve_standard_descriptors() {}

int move_above_standard(int fd, bool) {
    return fd;
}

bool make_lifeline(int* read_end, int* write_end) {
    *read_end = *write_end = -1;
    return true;
}

bool is_lifeline(int) {
    return false;
}

bool lifeline_cut(int) {
    return false;
}

// ---------------------------------------------------------------- waits

// One wait at a time: the program's. A wake ends it at the browser's next turn.
EM_JS(void, wait_for_wake, (double timeout_ms), {
    // The page looks at the machine first (web.cpp): the program has had its
    // turn. Not again when the wait ends, which calls this once more.
    if (Asyncify.state === Asyncify.State.Normal && Module.machine_waits) Module.machine_waits();
    Asyncify.handleSleep(function(wake_up) {
        var done = false;
        var timer = 0;
        var finish = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            Module.machine_wake = null;
            wake_up();
        };
        // The browser's timers and its clock (Date) count whole milliseconds:
        // a wait that ended short of the next tick would only wait again.
        if (timeout_ms >= 0) timer = setTimeout(finish, Math.ceil(timeout_ms) + 1);
        Module.machine_wake = function() {
            setTimeout(finish, 0);
        };
    });
});

EM_JS(void, wake_waiter, (), {
    if (Module.machine_wake) Module.machine_wake();
});

void futex_wake_all(std::atomic<uint32_t>&) {
    wake_waiter();
}

void (*page_wait_hook)() = nullptr;
machine* page_machine = nullptr;

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, int64_t timeout_ns) {
    if (word.load() != expected) return;
    if (page_wait_hook) {
        page_wait_hook();
        return;
    }
    wait_for_wake(timeout_ns < 0 ? -1.0 : static_cast<double>(timeout_ns) / 1e6);
}
