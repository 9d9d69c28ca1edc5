/*
 * Finds the user's base folders from the environment, reads small regular files, makes folders and
 * runs a job under a time limit. The functions keep no state between calls and report failure
 * through their results. Folder making relies on the path test, which compares text only and
 * resolves neither links nor "..".
 */
#include "user_folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

std::string home_folder() {
    const char* home = std::getenv("HOME");
    // A relative or empty HOME counts as unset.
    if (home && *home == '/') return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : "";
}

std::string config_folder(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return config && *config == '/' ? config : home + "/.config";
}

bool read_small_file(const std::string& path, size_t limit, std::string* text) {
    text->clear();
    // O_NONBLOCK lets a FIFO without a writer open at once; the type is then asked of the
    // descriptor, so it is that of the very file read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat s;
    bool regular = fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
    if (regular) {
        char chunk[4096];
        while (text->size() < limit) {
            // With a limit of 5000 the reads ask for 4096, then 904 bytes. A longer file is cut
            // there and still counts as a success.
            size_t want = std::min(sizeof chunk, limit - text->size());
            ssize_t got = read(fd, chunk, want);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                regular = got == 0;
                break;
            }
            text->append(chunk, static_cast<size_t>(got));
        }
    }
    close(fd);
    if (!regular) text->clear();
    return regular;
}

bool inside_folder(const std::string& path, const std::string& base) {
    // The root already ends in the slash that the test below looks for after base, where
    // "/home/ab" is kept out of "/home/a".
    if (base == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, base.size(), base) == 0 &&
           (path.size() == base.size() || path[base.size()] == '/');
}

static bool is_folder(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a".
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool make_folder_under(const std::string& base, const std::string& folder, std::string* failure) {
    if (!is_folder(base)) {
        *failure = "the folder " + base + " does not exist";
        return false;
    }
    if (!inside_folder(folder, base)) {
        *failure = folder + " is not inside " + base;
        return false;
    }
    // From base "/a", folder "/a/b/c" is cut at 4 and 6, making "/a/b", then "/a/b/c".
    for (size_t slash = base.size() + 1; slash <= folder.size(); ++slash) {
        if (slash < folder.size() && folder[slash] != '/') continue;
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            *failure = "cannot make the folder " + part + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    // EEXIST also comes from a plain file of that name, so the end result is checked.
    if (!is_folder(folder)) {
        *failure = folder + " is not a folder";
        return false;
    }
    return true;
}

void run_for_at_most(int wait_ms, std::function<void()> job) {
    struct finish_line {
        std::mutex mutex;
        std::condition_variable reached;
        bool done = false;
    };
    // Shared with the worker, which may outlive this call.
    auto line = std::make_shared<finish_line>();
    std::thread worker;
    try {
        worker = std::thread([line, job = std::move(job)] {
            job();
            std::lock_guard<std::mutex> lock(line->mutex);
            line->done = true;
            line->reached.notify_all();
        });
    } catch (const std::system_error&) {
        return; // no thread to be had: the job is left undone
    }
    std::unique_lock<std::mutex> lock(line->mutex);
    // Testing done under the mutex catches a job that finished before the wait began.
    bool done = line->reached.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                       [&] { return line->done; });
    lock.unlock();
    if (done)
        worker.join();
    else
        worker.detach();
}
