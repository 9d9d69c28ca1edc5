// Print Screen: the screen saved as two PNG files in the user's pictures
// folder, as the PC holds it and as the window shows it. The files are
// written by a thread of their own, so that a slow or odd file system never
// holds up the window.
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "render.h"
#include "window_picture.h"

// XDG_PICTURES_DIR as a user-dirs.dirs text sets it ("$HOME/..." or an
// absolute path, in double quotes); empty when the text does not set it.
std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home);

// Where the screenshots go: Kolikkari in the pictures folder of
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else in
// ~/Pictures. Missing folders are made only under base, which must exist: the
// home folder, or the pictures folder itself when it lies outside home.
struct shot_place {
    std::string folder; // empty without a home folder
    std::string base;
    std::string shown; // folder as a person reads it, with ~ for the home folder
};
shot_place screenshot_place();
// The folder's kolikkari-DATE-TIME (a number after it when taken) with which
// no file of the given endings exists yet, as a path without the ending.
std::string free_shot_name(const shot_place& place, std::initializer_list<const char*> endings);

// Print Screen saves both pictures, Ctrl-F5 the PC's, Alt-F5 the window's.
enum class shot_kind { both, pc, shown };

struct shot_outcome {
    bool saved = false;
    std::string said; // a line for standard error: the files saved, or why there are none
    std::string note; // a few words for the window: where they went, or why not
};
// Writes the pictures of kind into place's folder under one new name; when
// the second file fails the first is removed too.
shot_outcome save_screenshots(const shot_place& place, shot_kind kind, const screen_image& pc,
                              const seen_picture& seen);

// What a writing thread (a shot's, a recording's) hands back to the display
// thread: set once by the thread, which then writes wake_descriptor (an
// eventfd); taken once.
struct written_outcome {
    int wake_descriptor = -1;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // guarded by mutex, as outcome
    shot_outcome outcome;
};
void hand_back(written_outcome& w, shot_outcome outcome);
// The outcome, once the thread has handed it back within wait_ms (0: now).
bool outcome_within(written_outcome& w, int wait_ms, shot_outcome* outcome);
// Joins a thread that has finished; one that has not is left to end on its
// own (or with the process).
void let_go(std::thread& thread, bool finished);

// One shot being saved. Owned by the display thread; the writing thread
// shares only the state behind the pointer, which outlives a thread left behind.
struct shot_state;
struct shot_saver {
    std::shared_ptr<shot_state> state; // null when none is being saved
    std::thread thread;
};
// Starts saving on a thread of its own, which writes wake_descriptor (an
// eventfd) when done. False when a shot is still being saved.
bool start_saving(shot_saver& s, shot_kind kind, screen_image pc, seen_picture seen,
                  int wake_descriptor);
// The outcome, once: true when the shot being saved has finished.
bool take_outcome(shot_saver& s, shot_outcome* outcome);
// Waits at most wait_ms for a shot being saved, then leaves its thread to
// end on its own (or with the process). True with its outcome when it finished.
bool leave_saver(shot_saver& s, int wait_ms, shot_outcome* outcome);
