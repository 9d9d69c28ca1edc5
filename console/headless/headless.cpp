#include "headless.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Real time a settle may take before the driver gives up on a program.
constexpr int64_t settle_limit_ns = 60LL * 1000000000;
constexpr int64_t settle_step_ns = 20000000;

bool headless_machine::start(const std::string& program_path, uint32_t start_hundredths,
                             std::string* reason, int stdin_fd, int stdout_fd) {
    m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) {
        *reason = "cannot create the machine";
        return false;
    }
    m->start_hundredths = start_hundredths % hundredths_per_day;
    m->console_input = m->console_output = console;
    if (access(program_path.c_str(), X_OK) != 0) {
        *reason = "cannot run " + program_path + ": " + std::strerror(errno);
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
    std::string path = program_path;
    char* argv[] = {path.data(), nullptr};

    program = fork();
    if (program < 0) {
        close(lifeline_read);
        *reason = std::string("cannot start a process: ") + std::strerror(errno);
        return false;
    }
    if (program == 0) {
        if (stdin_fd >= 0) dup2(stdin_fd, 0);
        if (stdout_fd >= 0) dup2(stdout_fd, 1);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(lifeline_read);
    program_end = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
    return settle();
}

// Reaps the started program once it has ended; with wait, waits for the end.
static void reap(headless_machine& h, bool wait = false) {
    if (h.program <= 0 || h.exit_status >= 0) return;
    int status;
    if (waitpid(h.program, &status, wait ? 0 : WNOHANG) == h.program)
        h.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
