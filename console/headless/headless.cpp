#include "headless.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Real time a settle may take before the driver gives up on a program.
constexpr int64_t settle_limit_ns = 60LL * 1000000000;
constexpr int64_t settle_step_ns = 20000000;

// The program's own start (its loader, its start-up) before it joins the machine.
constexpr int64_t join_limit_ns = 5LL * 1000000000;
constexpr int64_t join_step_ns = 1000000;

static void reap(headless_machine& h, bool wait = false);

// The started program has taken its slot on the machine.
static bool joined(const headless_machine& h) {
    for (const process_slot& s : h.m->processes)
        if (s.pid.load() == h.program) return true;
    return false;
}

// Waits until the started program joins the machine. A program that ends
// first, or is still running without joining after a while, is not one of
// the machine's: false with the reason (the second one is stopped).
static bool wait_for_join(headless_machine& h, const std::string& name, std::string* reason) {
    int64_t deadline = monotonic_ns() + join_limit_ns;
    for (;;) {
        uint32_t count = h.m->process_count.load();
        if (joined(h)) return true;
        reap(h);
        if (h.exit_status >= 0) {
            if (joined(h)) return true;
            *reason = name +
                      (h.end_signal ? " was ended by signal " + std::to_string(h.end_signal)
                                    : " ended with exit code " + std::to_string(h.exit_status)) +
                      " without joining the machine (is it a Kolikkari program?)";
            return false;
        }
        if (monotonic_ns() > deadline || h.m->power_off.load()) {
            kill(h.program, SIGKILL);
            reap(h, true);
            *reason = name + " did not join the machine within " +
                      std::to_string(join_limit_ns / 1000000000) +
                      " seconds (is it a Kolikkari program?); it was stopped";
            return false;
        }
        // Joining wakes this; an end is seen within a step.
        futex_wait(h.m->process_count, count, join_step_ns);
    }
}

bool headless_machine::start(const std::string& program_path, uint32_t start_hundredths,
                             std::string* reason, int stdin_fd, int stdout_fd) {
    m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) {
        *reason = "cannot create the machine";
        return false;
    }
    m->start_hundredths = start_hundredths % hundredths_per_day;
    m->console_input = m->console_output = console;
    if (created) created();
    if (m->power_off.load()) {
        *reason = "the machine was switched off before " + program_path + " started";
        return false;
    }
    int lifeline_read = -1;
    if (!make_lifeline(&lifeline_read, &lifeline)) {
        *reason = std::string("cannot create the machine: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> environment{machine_environment_entry(fd, -1, lifeline_read)};
    for (char** entry = environ; *entry; ++entry)
        if (!is_machine_entry(*entry)) environment.push_back(*entry);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program_path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The child writes why exec failed here; a successful exec closes it.
    int exec_error[2];
    if (pipe2(exec_error, O_CLOEXEC) != 0) {
        close(lifeline_read);
        *reason = std::string("cannot start a process: ") + std::strerror(errno);
        return false;
    }

    program = fork();
    if (program < 0) {
        close(lifeline_read);
        close(exec_error[0]);
        close(exec_error[1]);
        *reason = std::string("cannot start a process: ") + std::strerror(errno);
        return false;
    }
    if (program == 0) {
        close(exec_error[0]);
        if (stdin_fd >= 0) dup2(stdin_fd, 0);
        if (stdout_fd >= 0) dup2(stdout_fd, 1);
        // A name without a slash is looked for on PATH, as a shell does.
        execvpe(argv[0], argv.data(), envp.data());
        int error = errno;
        ssize_t written = write(exec_error[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    close(lifeline_read);
    close(exec_error[1]);
    int error = 0;
    ssize_t got;
    do got = read(exec_error[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(exec_error[0]);
    program_end = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
    if (got == static_cast<ssize_t>(sizeof error)) {
        reap(*this, true);
        bool on_path = program_path.find('/') == std::string::npos;
        *reason = "cannot run " + program_path + ": " +
                  (on_path && error == ENOENT ? std::string("no such program on PATH")
                                              : std::strerror(error));
        return false;
    }
    if (!wait_for_join(*this, program_path, reason)) return false;
    if (settle()) return true;
    *reason = program_path + " did not settle within " +
              std::to_string(settle_limit_ns / 1000000000) + " seconds";
    return false;
}

// Reaps the started program once it has ended; with wait, waits for the end.
static void reap(headless_machine& h, bool wait) {
    if (h.program <= 0 || h.exit_status >= 0) return;
    int status;
    if (waitpid(h.program, &status, wait ? 0 : WNOHANG) != h.program) return;
    h.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    h.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + h.end_signal;
}

// pid as the block holds it: anything, so only a real process id is asked about.
static bool alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Every program waits again: idle since the latest event, waiting for a child
// that is itself on the machine, or ended.
static bool quiet(headless_machine& h) {
    machine& m = *h.m;
    reap(h);
    // The states are read one by one; a change during the reading (a child
    // ending while its parent is seen waiting for it) means not yet.
    uint32_t changes = m.process_count.load();
    uint32_t event = m.event_count.load();
    bool started_registered = false;
    for (int i = 0; i < process_slot_count; ++i) {
        process_slot& s = m.processes[i];
        pid_t pid = s.pid.load();
        if (pid == 0) continue;
        auto state = static_cast<process_state>(s.state.load());
        if (pid == h.program) started_registered = true;
        if (state == process_state::free) return false; // taking its slot just now
        if (state == process_state::ended) {
            // Said so just before it exits: wait for the exit itself.
            if (pid == h.program) reap(h, true);
            continue;
        }
        bool gone = pid == h.program ? h.exit_status >= 0 : !alive(pid);
        if (gone) continue; // ended without saying so
        if (state == process_state::running) return false;
        if (state == process_state::idle && s.idle_event.load() != event) return false;
        if (state == process_state::waiting_child) {
            bool child_on_machine = false;
            for (int j = 0; j < process_slot_count; ++j) {
                process_slot& c = m.processes[j];
                auto child_state = static_cast<process_state>(c.state.load());
                if (c.pid.load() != 0 && c.parent_slot == i &&
                    child_state != process_state::ended && alive(c.pid.load()))
                    child_on_machine = true;
            }
            if (!child_on_machine) return false;
        }
    }
    if (m.process_count.load() != changes) return false;
    // Until it has taken its slot, the started program is still starting up.
    return started_registered || h.exit_status >= 0;
}

bool headless_machine::settle() {
    int64_t deadline = monotonic_ns() + settle_limit_ns;
    while (!quiet(*this)) {
        if (monotonic_ns() > deadline) return false;
        uint32_t count = m->process_count.load();
        if (quiet(*this)) break;
        futex_wait(m->process_count, count, settle_step_ns);
    }
    return true;
}

bool headless_machine::all_ended() {
    reap(*this);
    if (exit_status < 0) return false;
    for (auto& s : m->processes) {
        pid_t pid = s.pid.load();
        if (pid != 0 && pid != program &&
            static_cast<process_state>(s.state.load()) != process_state::ended && alive(pid))
            return false;
    }
    return true;
}

void headless_machine::power_off() {
    if (!m) return;
    switch_off(*m);
    if (program > 0 && exit_status < 0) {
        // Woken by the program's end (without a pidfd, looked for every millisecond).
        int64_t deadline = monotonic_ns() + 5LL * 1000000000;
        reap(*this);
        while (exit_status < 0 && monotonic_ns() < deadline) {
            pollfd watch{program_end, POLLIN, 0};
            int left_ms = static_cast<int>((deadline - monotonic_ns()) / 1000000) + 1;
            poll(&watch, 1, program_end >= 0 ? left_ms : 1);
            reap(*this);
        }
        if (exit_status < 0) {
            kill(program, SIGKILL);
            int status;
            waitpid(program, &status, 0);
            exit_status = 128 + SIGKILL;
        }
    }
}

headless_machine::~headless_machine() {
    power_off();
    if (m) munmap(m, sizeof(machine));
    if (fd >= 0) close(fd);
    if (lifeline >= 0) close(lifeline);
    if (program_end >= 0) close(program_end);
}
