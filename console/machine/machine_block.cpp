// The block shared between processes: memfd and mmap, the owner's lifeline,
// descriptors above 2, and futexes on its words.
#include "machine.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// ---------------------------------------------------------------- the block

int move_above_standard(int fd, bool close_on_exec) {
    // A failed call's negative descriptor passes straight through, so a caller can wrap the
    // opening call and test the result once.
    if (fd < 0 || fd > 2) return fd;
    // F_DUPFD takes the lowest free number from 3 up. The old descriptor is closed even when this
    // fails, so the caller then holds nothing but the -1.
    int moved = fcntl(fd, close_on_exec ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
    close(fd);
    return moved;
}

// Fills each closed number among 0, 1 and 2 with /dev/null, so that no later open can land there
// and receive stray standard output.
void reserve_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor: fd itself, the ones below are open.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

machine* create_machine(clock_source clock, int* fd) {
    // No close-on-exec: the descriptor is how children find the machine.
    int descriptor = move_above_standard(memfd_create("kolikkari-machine", 0), false);
    if (descriptor < 0) return nullptr;
    // A new memfd is empty, and touching its mapping past the end would raise SIGBUS. This also
    // sets the exact size that attach_machine checks.
    if (ftruncate(descriptor, sizeof(machine)) != 0) {
        close(descriptor);
        return nullptr;
    }
    void* block = mmap(nullptr, sizeof(machine), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (block == MAP_FAILED) {
        close(descriptor);
        return nullptr;
    }
    machine* m = new (block) machine{};
    power_on(*m, clock);
    *fd = descriptor;
    return m;
}

machine* attach_machine(int fd) {
    struct stat info;
    // The size is compared before mapping, so a descriptor of something else is turned down early.
    // On every failure fd stays open and remains the caller's.
    if (fstat(fd, &info) != 0 || info.st_size != static_cast<off_t>(sizeof(machine)))
        return nullptr;
    void* block = mmap(nullptr, sizeof(machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return nullptr;
    machine* m = static_cast<machine*>(block);
    // Mode and clock are copied once, so that all comparisons below judge the same value even if
    // another process writes meanwhile.
    video_mode mode = m->mode;
    clock_source clock = m->clock;
    bool known_mode =
        mode == video_mode::text || mode == video_mode::mode_13h || mode == video_mode::mode_12h;
    bool known_clock = clock == clock_source::host || clock == clock_source::virtual_ticks;
    if (m->magic != machine_magic || m->size != sizeof(machine) || !known_mode || !known_clock) {
        munmap(block, sizeof(machine));
        return nullptr;
    }
    return m;
}

// ---------------------------------------------------------------- the owner

bool make_lifeline(int* read_end, int* write_end) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    // The read end is inherited; the write end must never be.
    int reading = fcntl(ends[0], F_DUPFD, 3);
    // F_DUPFD leaves close-on-exec off on the duplicate, which is what lets a child inherit the
    // read end.
    close(ends[0]);
    // Above 2 it keeps the flag from pipe2, otherwise the duplicate gets it. A copy held by a
    // child would keep the pipe open after the owner's end.
    int writing = move_above_standard(ends[1], true);
    if (reading < 0 || writing < 0) {
        if (reading >= 0) close(reading);
        if (writing >= 0) close(writing);
        return false;
    }
    *read_end = reading;
    *write_end = writing;
    return true;
}

bool is_lifeline(int read_end) {
    struct stat info;
    // F_GETFL also returns status flags such as O_NONBLOCK, hence the mask before comparing the
    // access mode.
    int flags = fcntl(read_end, F_GETFL);
    return fstat(read_end, &info) == 0 && S_ISFIFO(info.st_mode) && flags >= 0 &&
           (flags & O_ACCMODE) == O_RDONLY;
}

bool lifeline_cut(int read_end) {
    // The zero timeout makes this a check that never blocks. A closed descriptor reports POLLNVAL
    // and counts as cut.
    pollfd watch{read_end, POLLIN, 0};
    // Nobody writes on the lifeline: readable means the write end is gone.
    return poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLIN | POLLERR | POLLNVAL));
}

// ---------------------------------------------------------------- futexes

static long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    // Without FUTEX_PRIVATE_FLAG the kernel matches waiters by the shared memory itself, so
    // processes that map the block at different addresses still meet.
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

void futex_wake_all(std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE, INT_MAX, nullptr);
}

// The kernel sleeps only if the word still equals expected, so a change made just before is not
// missed. A wake, a timeout, a signal and a mismatch all return alike: callers must look at the
// word again.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, int64_t timeout_ns) {
    if (timeout_ns < 0) {
        futex(word, FUTEX_WAIT, expected, nullptr);
        return;
    }
    // The timeout is relative: 1500000000 becomes 1 s and 500000000 ns.
    timespec timeout{static_cast<time_t>(timeout_ns / 1000000000),
                     static_cast<long>(timeout_ns % 1000000000)};
    futex(word, FUTEX_WAIT, expected, &timeout);
}
