// The pictures folder that the screenshots and recordings of every front end
// go into, a free name in it, and what a thread writing there hands back.
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>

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

// What came of a screenshot or a recording.
struct shot_outcome {
    bool saved = false;
    std::string said; // a line for standard error: the files saved, or why there are none
    std::string note; // a few words for a note on the picture: where they went, or why not
};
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
