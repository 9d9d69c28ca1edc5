/*
 * Settles where screenshots and recordings go and carries a writing thread's result back to the
 * display thread. The folder comes from the user's own settings or a default under the home
 * folder, and a file name is then tried until it is free. The outcome passes through a structure
 * guarded by a mutex, with a condition variable for a thread that waits and an eventfd for one
 * that sleeps on descriptors.
 */
#include "pictures_folder.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "user_folders.h"

// user-dirs.dirs is a few lines; more than this is not one.
constexpr size_t user_dirs_limit = 64 * 1024;

// With home /home/u, the value "$HOME/Pics/" gives /home/u/Pics. A value that starts with $HOMEX
// is neither under $HOME nor absolute, so it is skipped and an earlier valid line still counts.
std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home) {
    std::string found;
    const std::string key = "XDG_PICTURES_DIR=";
    for (const std::string& line : text_lines(text)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        size_t close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;
        // The last assignment wins, as in the shell that the file is written for.
        found = value;
    }
    // The home folder itself means the user has no pictures folder.
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    return found == home ? "" : found;
}

shot_place screenshot_place() {
    shot_place place;
    std::string home = home_folder();
    if (home.empty()) return place;
    std::string text;
    read_small_file(config_folder(home) + "/user-dirs.dirs", user_dirs_limit, &text);
    std::string pictures = pictures_dir_from_user_dirs(text, home);
    if (pictures.empty()) pictures = home + "/Pictures";
    place.folder = pictures + "/Kolikkari";
    place.base = inside_folder(pictures, home) ? home : pictures;
    // A home of / is shown in full, since cutting it off would also take the path's leading slash.
    place.shown = inside_folder(place.folder, home) && home != "/"
                      ? "~" + place.folder.substr(home.size())
                      : place.folder;
    return place;
}

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
static bool exists(const std::string& path) {
    struct stat s;
    return lstat(path.c_str(), &s) == 0;
}

// All the endings must be free for the same base, so that files of one shot share a name. The
// first name has no number; the next ones end in -2, -3 and so on.
std::string free_shot_name(const shot_place& place, std::initializer_list<const char*> endings) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    // A second shot within the same second gets a number rather than overwrite the first.
    std::string base = place.folder + "/kolikkari-" + stamp;
    auto taken = [&] {
        for (const char* ending : endings)
            if (exists(base + ending)) return true;
        return false;
    };
    for (int n = 2; taken(); ++n)
        base = place.folder + "/kolikkari-" + stamp + "-" + std::to_string(n);
    return base;
}

// ---------------------------------------------------------------- the writing threads

void hand_back(written_outcome& w, shot_outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.outcome = std::move(outcome);
        w.done = true;
    }
    w.finished.notify_all();
    uint64_t one = 1;
    // An eventfd takes exactly 8 bytes. The result can be ignored because done is already set, and
    // a later look finds it.
    ssize_t written = write(w.wake_descriptor, &one, sizeof one);
    (void)written;
}

// The predicate covers an outcome handed back before the wait began. done stays true after the
// outcome is moved out, so the caller must not ask again.
bool outcome_within(written_outcome& w, int wait_ms, shot_outcome* outcome) {
    std::unique_lock<std::mutex> lock(w.mutex);
    // A look (0) takes no timed wait: the display thread looks every turn.
    if (wait_ms > 0)
        w.finished.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return w.done; });
    if (!w.done) return false;
    *outcome = std::move(w.outcome);
    return true;
}

// A std::thread destroyed while joinable ends the process, so it is either joined or detached
// here. One that never started is not joinable.
void let_go(std::thread& thread, bool finished) {
    if (!thread.joinable()) return;
    if (finished)
        thread.join();
    else
        thread.detach();
}
