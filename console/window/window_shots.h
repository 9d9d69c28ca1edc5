// Print Screen: the screen saved as two PNG files in the user's pictures
// folder, as the PC holds it and as the window shows it. The files are
// written by a thread of their own, so that a slow or odd file system never
// holds up the window.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "pictures_folder.h"
#include "render.h"
#include "window_picture.h"

// Print Screen saves both pictures, Ctrl-F5 the PC's, Alt-F5 the window's.
enum class shot_kind { both, pc, shown };

// Writes the pictures of kind into place's folder under one new name; when
// the second file fails the first is removed too.
shot_outcome save_screenshots(const shot_place& place, shot_kind kind, const screen_image& pc,
                              const seen_picture& seen);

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
