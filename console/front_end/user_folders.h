// The user's folders and small files as the front ends read them: the home
// folder, the XDG config folder, a text read with care (a FIFO, a device or
// a huge file is never waited on or read whole), folders made under one that
// exists.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// HOME, else the user's entry in the password database; empty when neither
// names a folder (it need not exist).
std::string home_folder();
// $XDG_CONFIG_HOME, else home/.config.
std::string config_folder(const std::string& home);
// Reads at most limit bytes of path into *text when path is a regular file:
// opened without waiting, so that a FIFO, a device or a link to one is
// refused at once. False when it is none or cannot be read.
bool read_small_file(const std::string& path, size_t limit, std::string* text);
// The lines of text, split at each newline; a last line without one counts
// too. (No string streams: they would bring the C++ streams' start-up into
// the window's.)
std::vector<std::string> text_lines(const std::string& text);
// Makes folder and the missing folders between base and it; base must be an
// existing folder and folder inside it. False with one line in *failure.
bool make_folder_under(const std::string& base, const std::string& folder, std::string* failure);
// True when path is base or inside it.
bool inside_folder(const std::string& path, const std::string& base);
// Runs job on a thread of its own and waits at most wait_ms for it; a job
// still running then is left to finish on its own (or end with the process),
// so job must own what it uses. Where no thread can be started, job is not run.
void run_for_at_most(int wait_ms, std::function<void()> job);
