#include "window_shots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "png_file.h"

// HOME, else the user's entry in the password database; empty when neither names a folder.
static std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : "";
}

std::string pictures_dir_from_user_dirs(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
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

std::string screenshot_folder() {
    std::string home = home_folder();
    if (home.empty()) return "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string config_home = config && *config == '/' ? config : home + "/.config";
    std::ifstream file(config_home + "/user-dirs.dirs");
    std::stringstream text;
    text << file.rdbuf();
    std::string pictures = pictures_dir_from_user_dirs(text.str(), home);
    if (pictures.empty()) pictures = home + "/Pictures";
    return pictures + "/Kolikkari";
}

// Makes folder and any missing parents.
static bool make_folder(const std::string& folder, std::string* failure) {
    for (size_t slash = 1; slash <= folder.size(); ++slash) {
        if (slash < folder.size() && folder[slash] != '/') continue;
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            *failure = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat s;
    if (stat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) {
        *failure = folder + " is not a folder";
        return false;
    }
    return true;
}

static bool exists(const std::string& path) {
    struct stat s;
    return lstat(path.c_str(), &s) == 0;
}

bool save_screenshots(const std::string& folder, const screen_image& pc, const seen_picture& seen,
                      std::string* said) {
    if (seen.rgb.empty()) {
        *said = "the window's picture could not be read back";
        return false;
    }
    if (folder.empty()) {
        *said = "no home folder to put them in";
        return false;
    }
    if (!make_folder(folder, said)) return false;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    // A second shot within the same second gets a number rather than overwrite the first.
    std::string base = folder + "/kolikkari-" + stamp;
    for (int n = 2; exists(base + "-pc.png") || exists(base + "-window.png"); ++n)
        base = folder + "/kolikkari-" + stamp + "-" + std::to_string(n);
    std::string pc_path = base + "-pc.png", seen_path = base + "-window.png";
    if (!write_png(pc, pc_path)) {
        *said = "cannot write " + pc_path;
        return false;
    }
    if (!write_rgb_png(seen.width, seen.height, seen.rgb.data(), seen_path)) {
        *said = "cannot write " + seen_path;
        return false;
    }
    *said = "screenshots saved as " + pc_path + " (" + std::to_string(pc.width) + " x " +
            std::to_string(pc.height) + ") and " + seen_path + " (" + std::to_string(seen.width) +
            " x " + std::to_string(seen.height) + ")";
    return true;
}
