// Ctrl-F6: what the PC shows recorded as an animated GIF (console/gif) into
// the pictures folder. The display thread renders a screen only when it has
// changed and hands it over; a thread of its own makes the folder, lays the
// screens out, encodes and writes them, so the front end never waits on the
// encoder or the file system. A recording stops by itself after 10 minutes
// (the front end looks at the time).
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "machine.h"
#include "pictures_folder.h"

constexpr uint64_t longest_recording_ms = 10 * 60 * 1000;

// One recording. Owned by the display thread; the writing thread shares only
// the state behind the pointer, which outlives a thread left behind.
struct recording_state;
struct screen_recorder {
    std::shared_ptr<recording_state> state; // null when none is being made or finished
    std::thread thread;
    bool running = false;        // started and not yet stopped
    uint64_t started_ms = 0;     // display time of the start
    uint32_t offered_change = 0; // the change count of the screen handed over last
};

// Starts a recording of screen (a snapshot) at now_ms on a thread of its
// own, which writes wake_descriptor (an eventfd) once it has ended. False
// when the last one is still being finished.
bool start_recording(screen_recorder& r, const machine& screen, uint64_t now_ms,
                     int wake_descriptor);
// Hands screen (a snapshot) over when its change count moved since the last.
void offer_screen(screen_recorder& r, const machine& screen, uint64_t now_ms);
// The last screen is shown until now_ms (at most the 10 minutes' end); the
// thread then finishes the file.
void stop_recording(screen_recorder& r, uint64_t now_ms);
// Stops a recording that has run its 10 minutes; the front end calls it at
// each wake, and waits at most recording_limit_wait.
void stop_if_longest(screen_recorder& r, uint64_t now_ms);
// Milliseconds until a running recording's 10 minutes are up (0 once they
// are), else the given wait.
uint64_t recording_limit_wait(const screen_recorder& r, uint64_t now_ms, uint64_t wait);
// The outcome, once: true when the recording has ended (finished or failed).
bool take_recording_outcome(screen_recorder& r, shot_outcome* outcome);
// At closing: stops a recording that runs, waits at most wait_ms for its
// file, then leaves its thread. True with its outcome when it finished.
bool leave_recorder(screen_recorder& r, uint64_t now_ms, int wait_ms, shot_outcome* outcome);
