/*
 * Saves a screen and the window's view of it as PNG files under one shared name, without holding
 * up the caller. start_saving moves both pictures into a state shared with a new thread; that
 * thread runs save_screenshots and hands the outcome back through the same state. The caller then
 * polls take_outcome, which yields the result once and frees the saver for the next shot, or calls
 * leave_saver to wait a limited time and let go. A non-null state means that a shot is under way.
 */
#include "window_shots.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "png_file.h"
#include "user_folders.h"

// Why there is no screenshot: the whole line and the few words.
static shot_outcome refused(const std::string& why, const std::string& few) {
    shot_outcome out;
    out.said = "no screenshot: " + why;
    out.note = "no screenshot: " + few;
    return out;
}

static std::string size_of(int width, int height) {
    return " (" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

shot_outcome save_screenshots(const shot_place& place, shot_kind kind, const screen_image& pc,
                              const seen_picture& seen) {
    // Each is true unless the other picture was asked for alone, so shot_kind::both sets the two.
    bool want_pc = kind != shot_kind::shown, want_seen = kind != shot_kind::pc;
    if (want_seen && seen.rgb.empty())
        return refused("the window's picture could not be read back", "no picture to save");
    if (place.folder.empty())
        return refused("there is no home folder to put it in", "no home folder");
    std::string failure;
    if (!make_folder_under(place.base, place.folder, &failure))
        return refused(failure, "no folder " + place.shown);
    std::string base = free_shot_name(place, {"-pc.png", "-window.png"});
    std::string pc_path = base + "-pc.png", seen_path = base + "-window.png";
    if (want_pc && !write_png(pc, pc_path)) {
        std::string error = std::strerror(errno);
        return refused("cannot write " + pc_path + " (" + error + ")", error);
    }
    if (want_seen && !write_rgb_png(seen.width, seen.height, seen.rgb.data(), seen_path)) {
        // The text is taken before unlink below, which may set errno itself.
        std::string error = std::strerror(errno);
        // Half a pair is no screenshot: the first goes too.
        if (want_pc) unlink(pc_path.c_str());
        return refused("cannot write " + seen_path + " (" + error + ")", error);
    }
    shot_outcome out;
    out.saved = true;
    std::string pc_said = pc_path + size_of(pc.width, pc.height);
    std::string seen_said = seen_path + size_of(seen.width, seen.height);
    out.said = kind == shot_kind::both ? "screenshots saved as " + pc_said + " and " + seen_said
                                       : "screenshot saved as " + (want_pc ? pc_said : seen_said);
    out.note = "saved to " + place.shown;
    return out;
}

// ---------------------------------------------------------------- the writing thread

struct shot_state {
    shot_kind kind = shot_kind::both;
    screen_image pc;
    seen_picture seen;
    written_outcome written;
};

// Takes the pointer by value: the thread's own share keeps the state alive after leave_saver has
// dropped the saver's.
static void save_in_background(std::shared_ptr<shot_state> state) {
    hand_back(state->written,
              save_screenshots(screenshot_place(), state->kind, state->pc, state->seen));
}

bool start_saving(shot_saver& s, shot_kind kind, screen_image pc, seen_picture seen,
                  int wake_descriptor) {
    if (s.state) return false;
    s.state = std::make_shared<shot_state>();
    s.state->kind = kind;
    s.state->pc = std::move(pc);
    s.state->seen = std::move(seen);
    s.state->written.wake_descriptor = wake_descriptor;
    try {
        s.thread = std::thread(save_in_background, s.state);
    } catch (const std::system_error&) {
        // No thread to be had: said as an outcome, at the next look.
        s.state->written.outcome = refused("no thread could be started to write it", "no thread");
        // No thread shares the state here, so the outcome is set directly. Nothing writes
        // wake_descriptor on this path; the caller finds the outcome when it next calls
        // take_outcome.
        s.state->written.done = true;
    }
    return true;
}

bool take_outcome(shot_saver& s, shot_outcome* outcome) {
    // A wait of 0 only looks. Resetting the state below is what makes the outcome come once and
    // lets start_saving accept another shot.
    if (!s.state || !outcome_within(s.state->written, 0, outcome)) return false;
    let_go(s.thread, true);
    s.state.reset();
    return true;
}

bool leave_saver(shot_saver& s, int wait_ms, shot_outcome* outcome) {
    if (!s.state) return false;
    bool done = outcome_within(s.state->written, wait_ms, outcome);
    let_go(s.thread, done);
    s.state.reset();
    return done;
}
