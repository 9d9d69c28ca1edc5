// The waits on the host clock, as the window runs them, when the host's clock
// is set back or ahead an hour during a wait, and across midnight: no wait
// lasts longer than its own length. The clock moves through the seam
// KOLIKKARI_HOST_CLOCK_STEP (machine.h); each case runs in a process of its
// own, as the seam is read once.
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "machine.h"
#include "program_run.h"
#include "rahvik.h"

float price;
text key;

namespace {

double monotonic_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The real seconds that wait_elapsed(seconds) takes on a host-clock machine
// with the given step, in a child process.
double real_length_of_wait(const std::string& step, float seconds) {
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        setenv(host_clock_step_variable, step.c_str(), 1);
        int fd;
        machine* m = create_machine(clock_source::host, &fd);
        if (!m) _exit(1);
        attach_program(m, -1, "TEST");
        double start = monotonic_seconds();
        wait_elapsed(seconds);
        double taken = monotonic_seconds() - start;
        if (write(report[1], &taken, sizeof taken) != sizeof taken) _exit(1);
        _exit(0);
    }
    close(report[1]);
    double taken = -1;
    EXPECT_EQ(read(report[0], &taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    close(report[0]);
    int status;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return taken;
}

// From the next whole second of the host's clock on, it reads shift seconds off.
std::string step_soon(long shift) {
    return std::to_string(std::time(nullptr) + 1) + ":" + std::to_string(shift);
}

// A 2-second wait with room for a loaded machine: a stall is an hour or a day.
constexpr double longest_wait = 3.5;

} // namespace

TEST(host_clock, a_step_back_or_ahead_an_hour_never_stretches_a_wait) {
    for (long shift : {-3600L, 3600L}) {
        SCOPED_TRACE(shift);
        double taken = real_length_of_wait(step_soon(shift), 2);
        EXPECT_GE(taken, 0);
        EXPECT_LE(taken, longest_wait);
    }
}

TEST(host_clock, a_wait_across_midnight_lasts_its_own_length) {
    // A fixed offset that puts the clock at 23:59:59 now.
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    long seconds_today = (local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec;
    double taken = real_length_of_wait("0:" + std::to_string(86399 - seconds_today), 2);
    EXPECT_GE(taken, 1.8);
    EXPECT_LE(taken, longest_wait);
}
