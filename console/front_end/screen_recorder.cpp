/*
 * Records the changing screen into an animated GIF without holding up the display thread. That
 * thread renders changed screens into a short queue, and a writing thread empties the queue,
 * encodes the screens and closes the file. Both share one state, whose mutex guards the queue and
 * the stop; the result comes back through its own lock. A recording is started, offered screens
 * and stopped, and its outcome must be taken or the recorder left before another can start.
 */
#include "screen_recorder.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>

#include "gif_recording.h"
#include "render.h"
#include "user_folders.h"

// Screens waiting for the writer; beyond this the newest is replaced, so a
// writer that falls behind loses screens in between, never memory.
constexpr size_t most_waiting_screens = 16;

struct waiting_screen {
    screen_image image;
    uint64_t at = 0; // hundredths since the start
};

struct recording_state {
    std::mutex mutex;
    std::condition_variable changed;    // a screen or the stop came
    std::deque<waiting_screen> screens; // guarded by mutex, as stop and stop_at
    bool stop = false;
    uint64_t stop_at = 0;
    written_outcome written;
};

// A front end that wakes late stops a recording past its 10 minutes: what
// came after them is not the recording's.
static bool past_longest(const screen_recorder& r, uint64_t now_ms) {
    return now_ms >= r.started_ms + longest_recording_ms;
}

// Times are cut off at the limit and never negative: 1234 ms after the start gives 123, and
// anything past 10 minutes gives 60000.
static uint64_t hundredths_since(const screen_recorder& r, uint64_t now_ms) {
    if (past_longest(r, now_ms)) now_ms = r.started_ms + longest_recording_ms;
    return now_ms > r.started_ms ? (now_ms - r.started_ms) / 10 : 0;
}

static shot_outcome refused(const std::string& why, const std::string& few) {
    shot_outcome out;
    out.said = "no recording: " + why;
    out.note = "no recording: " + few;
    return out;
}

// The recording on the writing thread, from the folder to the closed file.
static shot_outcome write_recording(recording_state& s) {
    shot_place place = screenshot_place();
    if (place.folder.empty())
        return refused("there is no home folder to put it in", "no home folder");
    std::string failure;
    if (!make_folder_under(place.base, place.folder, &failure))
        return refused(failure, "no folder " + place.shown);
    std::string path = free_shot_name(place, {".gif"}) + ".gif";
    gif_recording gif;
    if (!open_recording(gif, path)) {
        // The error text is copied at once, before another call can change errno.
        std::string error = std::strerror(errno);
        return refused("cannot write " + path + " (" + error + ")", error);
    }
    uint64_t end = 0;
    for (;;) {
        std::deque<waiting_screen> taken;
        bool last;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] { return s.stop || !s.screens.empty(); });
            // Taking the whole queue in one swap keeps the lock short, so the display thread does
            // not wait while screens are encoded.
            taken.swap(s.screens);
            // Read under the same lock as the queue: screens offered before the stop are in taken,
            // and they are recorded before the loop ends.
            last = s.stop;
            end = s.stop_at;
        }
        for (const waiting_screen& w : taken) record_screen(gif, w.image, w.at);
        if (last) break;
    }
    end_recording(gif, end);
    if (!close_recording(gif)) {
        std::string error = std::strerror(errno);
        return refused("cannot write " + path + " (" + error + ")", error);
    }
    shot_outcome out;
    out.saved = true;
    char length[32];
    std::snprintf(length, sizeof length, "%.1f s", static_cast<double>(end) / 100);
    out.said = "recording saved as " + path + " (" + std::to_string(recording_width) + " x " +
               std::to_string(recording_height) + ", " + std::to_string(gif.frames) + " frames, " +
               length + ")";
    out.note = "recording saved to " + place.shown;
    return out;
}

// The pointer is held by value, so the state lives until this thread ends, even when the recorder
// has dropped its own.
static void record_in_background(std::shared_ptr<recording_state> state) {
    hand_back(state->written, write_recording(*state));
}

bool start_recording(screen_recorder& r, const machine& screen, uint64_t now_ms,
                     int wake_descriptor) {
    // The state stays until the outcome is taken, so a stopped recording still blocks a new one.
    if (r.state) return false;
    r.state = std::make_shared<recording_state>();
    r.state->written.wake_descriptor = wake_descriptor;
    r.started_ms = now_ms;
    r.running = true;
    try {
        r.thread = std::thread(record_in_background, r.state);
    } catch (const std::system_error&) {
        // No thread to be had: said as an outcome, at the next look.
        r.state->written.outcome = refused("no thread could be started to write it", "no thread");
        // No lock is needed, as no other thread has this state. Returning true lets the caller
        // fetch the refusal like any other outcome.
        r.state->written.done = true;
        r.running = false;
        return true;
    }
    // One less than the current count makes the first screen look changed, so it is handed over at
    // time 0. Unsigned wrapping at a count of 0 does no harm.
    r.offered_change = screen.change_count.load(std::memory_order_relaxed) - 1;
    offer_screen(r, screen, now_ms);
    return true;
}

// The screen is rendered before the lock is taken, so the writer is held up only for a move.
void offer_screen(screen_recorder& r, const machine& screen, uint64_t now_ms) {
    if (!r.running || past_longest(r, now_ms)) return;
    uint32_t change = screen.change_count.load(std::memory_order_relaxed);
    if (change == r.offered_change) return;
    r.offered_change = change;
    waiting_screen w;
    render_screen(screen, w.image);
    w.at = hundredths_since(r, now_ms);
    {
        std::lock_guard<std::mutex> lock(r.state->mutex);
        // With 16 waiting, the new screen takes the last one's place along with its own time; the
        // 15 before it keep their order and times, and the 15th is shown for longer.
        if (r.state->screens.size() >= most_waiting_screens)
            r.state->screens.back() = std::move(w);
        else
            r.state->screens.push_back(std::move(w));
    }
    r.state->changed.notify_one();
}

// Clearing running first makes a second stop do nothing and keeps later screens out of the queue.
void stop_recording(screen_recorder& r, uint64_t now_ms) {
    if (!r.running) return;
    r.running = false;
    {
        std::lock_guard<std::mutex> lock(r.state->mutex);
        r.state->stop = true;
        r.state->stop_at = hundredths_since(r, now_ms);
    }
    r.state->changed.notify_one();
}

void stop_if_longest(screen_recorder& r, uint64_t now_ms) {
    if (r.running && past_longest(r, now_ms)) stop_recording(r, now_ms);
}

// 599000 ms after the start, a wait of 5000 becomes 1000; from 600000 ms on it is 0, so the front
// end wakes at once to stop the recording.
uint64_t recording_limit_wait(const screen_recorder& r, uint64_t now_ms, uint64_t wait) {
    if (!r.running) return wait;
    uint64_t stop = r.started_ms + longest_recording_ms;
    return std::min(wait, stop > now_ms ? stop - now_ms : 0);
}

bool take_recording_outcome(screen_recorder& r, shot_outcome* outcome) {
    if (!r.state || !outcome_within(r.state->written, 0, outcome)) return false;
    // Handing back is the thread's last step, so this join is short.
    let_go(r.thread, true);
    r.state.reset();
    // A recording that failed early was never stopped; without this, the next offer would use the
    // state just dropped.
    r.running = false;
    return true;
}

// A thread that misses the wait is detached and goes on with its own hold on the state. Its
// outcome is then not reported.
bool leave_recorder(screen_recorder& r, uint64_t now_ms, int wait_ms, shot_outcome* outcome) {
    if (!r.state) return false;
    stop_recording(r, now_ms);
    bool done = outcome_within(r.state->written, wait_ms, outcome);
    let_go(r.thread, done);
    r.state.reset();
    return done;
}
