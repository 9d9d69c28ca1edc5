// Binary files by number: opened once, read strictly forward, zeros past the end.
#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "console.h"
#include "program_life.h"

struct open_file {
    int handle = -1;       // -1 when the number is not in use
    uint32_t position = 0; // byte offset of the next read
    uint64_t size = 0;     // the file's length when it was opened, 0 if not known
    // Read-ahead: the file's bytes from ahead_start on, ahead_length of them,
    // so that small reads in sequence cost no system call each.
    std::unique_ptr<char[]> ahead;
    uint32_t ahead_start = 0;
    size_t ahead_length = 0;
};
constexpr size_t read_ahead_size = 65536;
constexpr int file_numbers = 256; // 1 to 255 are usable
// The running program's table, and one for a child run in the same process
// (the page) while the program's own are set aside.
struct file_table {
    open_file files[file_numbers];
    int highest_open = 0; // no number above it is open
};
constexpr int file_table_count = 2;
static file_table file_tables[file_table_count];
static int file_table_in_use = 0;
static file_table& table() {
    return file_tables[file_table_in_use];
}

// The message of a refused open or read, from the system's reason.
static const char* access_message(int error) {
    switch (error) {
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return "Permission denied"; // shared or locked by another program
    default: return "Path/File access error";
    }
}

static bool directory_exists(const std::string& name) {
    std::string::size_type slash = name.rfind('/');
    std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    struct stat info;
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The message of a failed open or create of name, from the system's reason.
[[noreturn]] static void fail_open(int error, const std::string& name) {
    if (error == ENOENT || error == ENOTDIR)
        fail(directory_exists(name) ? "File not found" : "Path not found");
    if (error == ENOSPC || error == EDQUOT || error == EMLINK) fail("Too many files");
    if (error == ENAMETOOLONG) fail("Bad file name or number");
    fail(access_message(error));
}

// Read and write, else write only, else read only: the first that succeeds.
// Without blocking, so that a FIFO cannot hold the open up. open_as is
// open(2), or openat2(2) with further flags.
template <typename open_in_mode>
static int open_with_fallbacks(open_in_mode open_as) {
    constexpr int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int handle = open_as(O_RDWR | flags);
    if (handle >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return handle;
    handle = open_as(O_WRONLY | flags);
    if (handle >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENXIO))
        return handle;
    return open_as(O_RDONLY | flags);
}

// openat2's flag (Linux 7.2 on) that refuses anything but a regular file
// before it is opened: one call in place of a stat, the open and an fstat.
constexpr uint64_t open_regular_only = uint64_t{1} << 32;
bool kernel_refuses_irregular = true; // until the kernel says it cannot

static int open_regular_at_once(const char* name) {
#if defined(__linux__) && defined(SYS_openat2)
    int handle = open_with_fallbacks([name](int mode) {
        struct {
            uint64_t flags, mode, resolve;
        } how = {static_cast<uint64_t>(mode) | open_regular_only, 0, 0};
        return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, name, &how, sizeof how));
    });
    // Without the call or the flag, or refused by a filter: the other way.
    if (handle < 0 && (errno == ENOSYS || errno == EINVAL)) kernel_refuses_irregular = false;
    return handle;
#else
    (void)name;
    kernel_refuses_irregular = false;
    return -1;
#endif
}

// Only a regular file is a binary file: anything else (a FIFO, a device, a
// folder) gets the error of a folder. Where the kernel cannot refuse it at
// the open, the name is looked at before it is opened for reading or
// writing, which would already act on a device; what is opened is then
// checked to be the file looked at. size gets its length where that is known
// without a call, else 0.
static int open_regular(const char* name, uint64_t& size) {
    size = 0;
    if (kernel_refuses_irregular) {
        int handle = open_regular_at_once(name);
        // A refusal is taken the other way too, for its reason.
        if (handle >= 0) return handle;
    }
    struct stat looked;
    if (stat(name, &looked) != 0) return -1;
    if (!S_ISREG(looked.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    int handle = open_with_fallbacks([name](int mode) { return open(name, mode); });
    if (handle < 0) return -1;
    struct stat opened;
    if (fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev ||
        opened.st_ino != looked.st_ino) {
        close(handle);
        errno = EISDIR;
        return -1;
    }
    size = static_cast<uint64_t>(opened.st_size);
    return handle;
}

void open_binary(const text& name, int file_number, bool create_missing) {
    if (file_number == -1) fail("Illegal function call");
    if (name.empty() || name.find('\0') != text::npos || file_number < 1 || file_number > 255)
        fail("Bad file name or number");
    open_file& file = table().files[file_number];
    if (file.handle >= 0) fail("File already open");

    uint64_t size = 0;
    int handle = open_regular(name.c_str(), size);
    if (handle < 0 && errno == ENOENT && create_missing) {
        // Missing: create it empty (never over an existing file), then open it.
        int created = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST) fail_open(errno, name);
        if (created >= 0) close(created);
        handle = open_regular(name.c_str(), size);
    }
    if (handle < 0) fail_open(errno, name);
    // O_NONBLOCK stays: a regular file's reads and writes never wait anyway.
    handle = move_above_standard(handle, true);
    if (handle < 0) fail("Too many files");
    file.handle = handle;
    file.position = 0;
    file.size = size;
    table().highest_open = std::max(table().highest_open, file_number);
}

// The bytes a read-ahead from at asks for: what the file held when it was
// opened, where that is known, and at most the read-ahead. Past that length
// (or not knowing it), a whole read-ahead: the file may have grown since,
// and the kernel copies only what it holds.
static size_t read_ahead_from(const open_file& file, uint64_t at) {
    if (at >= file.size) return read_ahead_size;
    return static_cast<size_t>(std::min<uint64_t>(file.size - at, read_ahead_size));
}

// Fills n bytes from the read position; what the file does not have is zero.
static void read_into(int file_number, char* bytes, size_t n) {
    if (file_number < 1 || file_number > 255 || table().files[file_number].handle < 0)
        fail("Bad file name or number");
    open_file& file = table().files[file_number];
    // A read marks the pixels stored since the last one as shown.
    mark_pending_change();
    size_t got = 0;
    while (got < n) {
        uint64_t at = static_cast<uint64_t>(file.position) + got;
        if (at >= file.ahead_start && at < file.ahead_start + file.ahead_length) {
            size_t from = static_cast<size_t>(at - file.ahead_start);
            size_t k = std::min(n - got, file.ahead_length - from);
            std::memcpy(bytes + got, file.ahead.get() + from, k);
            got += k;
            continue;
        }
        if (!file.ahead) file.ahead.reset(new char[read_ahead_size]); // kept across opens
        // A long decode reads on without polling: its owner and the power are
        // looked at every read-ahead but a file's first.
        if (at > 0) check_owner_while_busy();
        ssize_t r;
        do
            r = pread(file.handle, file.ahead.get(), read_ahead_from(file, at),
                      static_cast<off_t>(at));
        while (r < 0 && errno == EINTR);
        if (r < 0) fail(access_message(errno));
        file.ahead_start = static_cast<uint32_t>(at);
        file.ahead_length = static_cast<size_t>(r);
        if (r == 0) break;
    }
    for (size_t i = got; i < n; ++i) bytes[i] = 0;
    file.position += static_cast<uint32_t>(got);
}

void read_bytes(int file_number, text& t) {
    if (t.empty()) {
        read_into(file_number, nullptr, 0);
        return;
    }
    read_into(file_number, t.data(), t.size());
}

int16_t read_word(int file_number) {
    char bytes[2];
    read_into(file_number, bytes, 2);
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1])
                                                                     << 8);
}

void close_all_files() {
    mark_pending_change(); // the program's end is the last chance to show its stores
    for (int number = 1; number <= table().highest_open; ++number)
        if (open_file& file = table().files[number]; file.handle >= 0) {
            close(file.handle);
            file.handle = -1;
            file.position = 0;
            file.size = 0;
            file.ahead_start = 0;
            file.ahead_length = 0;
        }
    table().highest_open = 0;
}

bool set_files_aside() {
    if (file_table_in_use + 1 >= file_table_count) return false;
    ++file_table_in_use;
    return true;
}

void bring_files_back() {
    close_all_files();
    if (file_table_in_use > 0) --file_table_in_use;
}
