// Running another program through the command interpreter and waiting for it.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "program_life.h"
#include "screen_internal.h"

extern char** environ;

constexpr size_t longest_command_line = 124;
constexpr const char* default_interpreter = "/bin/sh";
// How long a child that does not watch the machine may take to end after power-off.
constexpr int64_t power_off_grace_ns = 1000000000;

// The directory this program was started from: the viewer is looked up there.
static std::string program_directory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

// The search path for the child: this program's own directory first, and no
// relative entries, so that a program planted in the current directory is
// never run in place of ours.
static std::string child_search_path(const char* inherited) {
    std::string path = program_directory();
    std::string rest = inherited ? inherited : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        std::string entry = rest.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') path += (path.empty() ? "" : ":") + entry;
        start = end + 1;
    }
    return path;
}

// The interpreter: the first environment entry that starts with exactly "COMSPEC=".
static std::string interpreter_path() {
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "COMSPEC=", 8) == 0) return *entry + 8;
    return default_interpreter;
}

static std::vector<std::string> child_environment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable(*entry);
        if (is_machine_entry(*entry)) continue;
        if (variable.rfind("PATH=", 0) == 0) continue;
        variables.push_back(variable);
    }
    variables.push_back("PATH=" + child_search_path(std::getenv("PATH")));
    variables.push_back(
        machine_environment_entry(machine_descriptor, program_slot(), lifeline_descriptor));
    return variables;
}

static std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Waits for the child, woken by its end (a pidfd), by the owner's end (the
// lifeline) and at least every owner_check_ns to look at the power. A child on
// the machine ends by itself at power-off; one that does not within the grace
// time is killed with its process group, so that no interpreter outlives what
// it ran, or is left to report the kill.
static void wait_for_child(pid_t child) {
    machine& m = *the_machine;
    int child_end = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    bool owner_watched = watching_owner;
    int64_t grace_end = -1;
    for (;;) {
        int status;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (owner_watched && lifeline_cut(lifeline_descriptor)) {
            owner_watched = false; // it stays readable: poll it no more
            switch_off(m);
        }
        if (m.power_off.load()) {
            if (grace_end < 0) {
                grace_end = monotonic_ns() + power_off_grace_ns;
            } else if (monotonic_ns() >= grace_end) {
                kill(-child, SIGKILL);
                kill(child, SIGKILL);
            }
        }
        pollfd watch[2] = {{child_end, POLLIN, 0},
                           {owner_watched ? lifeline_descriptor : -1, POLLIN, 0}};
        // Without a pidfd (an old kernel) the end is looked for often.
        int timeout_ms = child_end >= 0 ? static_cast<int>(owner_check_ns / 1000000) : 5;
        poll(watch, 2, timeout_ms);
    }
    if (child_end >= 0) close(child_end);
}

void run_program(const text& command_line) {
    if (command_line.size() > longest_command_line) fail("Illegal function call");
    std::string interpreter = interpreter_path();
    std::vector<std::string> arguments{interpreter};
    if (!command_line.empty()) {
        arguments.push_back("-c"); // the run-and-return switch
        arguments.push_back(command_line);
    }
    std::vector<std::string> environment = child_environment();
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    // The child reports a failed exec through a pipe that closes on success.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) fail("Out of memory");
    report[0] = move_above_standard(report[0], true);
    report[1] = move_above_standard(report[1], true);
    if (report[0] < 0 || report[1] < 0) fail("Out of memory");
    // A child with a command line runs in a process group of its own, which
    // is killed whole if it outlives the power; an interpreter without one
    // stays in ours, which has the terminal.
    bool own_group = !command_line.empty();
    machine& m = *the_machine;
    if (screen.mode == video_mode::text) m.cursor_visible = 1;
    std::fflush(stdout);
    set_process_state(process_state::waiting_child);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (own_group) {
            setpgid(0, 0);
            // Writing to the terminal from outside its foreground group must
            // not stop the child (a terminal with tostop set).
            signal(SIGTTOU, SIG_IGN);
        }
        execve(argv[0], argv.data(), envp.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int exec_error = 0;
    bool exec_failed = false;
    if (child > 0) {
        if (own_group) setpgid(child, child); // either side may come first
        ssize_t n;
        do n = read(report[0], &exec_error, sizeof exec_error);
        while (n < 0 && errno == EINTR);
        exec_failed = n == sizeof exec_error;
        wait_for_child(child);
    } else {
        exec_error = errno;
        exec_failed = true;
    }
    close(report[0]);
    set_process_state(process_state::running);
    m.cursor_visible = 0;
    if (m.power_off.load()) power_off_exit();
    if (exec_failed)
        fail(exec_error == ENOMEM || exec_error == EAGAIN || exec_error == E2BIG
                 ? "Out of memory"
                 : "Illegal function call");

    take_hardware_cursor();
    sync_hardware_cursor();
    if (screen.cursor_row == screen.rows) line_end();
}
