// Print Screen: the screen saved as two PNG files in the user's pictures
// folder, as the PC holds it and as the window shows it.
#pragma once

#include <string>

#include "render.h"
#include "window_picture.h"

// XDG_PICTURES_DIR as a user-dirs.dirs text sets it ("$HOME/..." or an
// absolute path, in double quotes); empty when the text does not set it.
std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home);
// The folder the screenshots go to: Kolikkari in the pictures folder of
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else in
// ~/Pictures; empty without a home folder.
std::string screenshot_folder();
// Writes both pictures into folder (made if missing) under one new name; on
// success *said names the files, on failure it says what failed.
bool save_screenshots(const std::string& folder, const screen_image& pc, const seen_picture& seen,
                      std::string* said);
