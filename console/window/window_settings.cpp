/*
 * Keeps the window's size and full-screen state between runs as a small text file. Reading builds
 * the path from the home folder, loads the file and parses it line by line; without a home folder
 * or a readable file the result is a default memory with known false. Writing formats the same
 * three keys into a new file beside the old one and renames it into place, so a reader meets the
 * old text or the new, not half of one.
 */
#include "window_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "user_folders.h"

constexpr size_t memory_file_limit = 4096;

// A whole number of 1 .. remembered_size_limit, else 0.
static int size_value(const std::string& text) {
    // Five digits are enough for the limit of 16384 and end at 99999, so the sum below cannot
    // overflow an int.
    if (text.empty() || text.size() > 5) return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= remembered_size_limit ? value : 0;
}

window_memory parse_window_memory(const std::string& text) {
    int width = 0, height = 0;
    window_memory memory;
    for (const std::string& line : text_lines(text)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "width") width = size_value(value);
        if (key == "height") height = size_value(value);
        if (key == "fullscreen") memory.fullscreen = value == "1";
    }
    // One side alone is no size: width=800 without a valid height leaves known false, while
    // fullscreen is kept either way.
    if (width > 0 && height > 0) {
        memory.known = true;
        memory.width = width;
        memory.height = height;
    }
    return memory;
}

std::string format_window_memory(const window_memory& memory) {
    return "width=" + std::to_string(memory.width) + "\nheight=" + std::to_string(memory.height) +
           "\nfullscreen=" + (memory.fullscreen ? "1" : "0") + "\n";
}

static std::string memory_folder() {
    std::string home = home_folder();
    return home.empty() ? "" : config_folder(home) + "/kolikkari";
}

std::string window_memory_file() {
    std::string folder = memory_folder();
    return folder.empty() ? "" : folder + "/window.conf";
}

window_memory read_window_memory() {
    std::string path = window_memory_file(), text;
    if (path.empty() || !read_small_file(path, memory_file_limit, &text)) return {};
    return parse_window_memory(text);
}

bool write_window_memory(const window_memory& memory) {
    std::string home = home_folder(), folder = memory_folder(), failure;
    if (folder.empty()) return false;
    // Folders are made only under the home folder, as for the screenshots,
    // or, for a config folder outside it, under the folder that holds it.
    std::string config = config_folder(home);
    // For a config folder /data/conf outside home the base is /data; for /conf the cut leaves
    // nothing and the next line makes it the root.
    std::string base = inside_folder(folder, home) ? home : config.substr(0, config.rfind('/'));
    if (base.empty()) base = "/";
    if (!make_folder_under(base, folder, &failure)) return false;
    std::string path = folder + "/window.conf";
    std::string fresh = path + ".new-" + std::to_string(getpid());
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string text = format_window_memory(memory);
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close is called first so that the descriptor is released after a failed write too; an error
    // it reports also counts as a failed write.
    written = close(fd) == 0 && written;
    if (written && std::rename(fresh.c_str(), path.c_str()) == 0) return true;
    unlink(fresh.c_str());
    return false;
}
