// Taking the terminal and giving it back. The saved modes are written once
// before the display thread starts and read by the crash handler, from
// whatever thread it runs on: everything it calls is async-signal-safe.
#include "terminal_device.h"

#include "display_loop.h"

#include "machine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------- constants

// The last part of what the programs write meanwhile that is kept.
constexpr size_t captured_most = 65536;
constexpr int leave_patience_ms = 500;

// The screen modes: no autowrap, the cursor hidden until a frame shows it,
// the VGA's blinking underline. Leaving undoes each of them, after ending any
// string a drawing was cut off in; colours and the cursor once more after the
// main screen is back, as its restored cursor brings its own.
static const char screen_modes[] = "\x1b[?7l\x1b[?25l\x1b[3 q\x1b[0m";
static const char leave_sequence[] =
    "\x18\x1b\\\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m\x1b[?25h";
// The questions: kitty graphics (a query image; asked only where it cannot
// end up in a title or status line), the cell size in dots, whether a
// double-width line holds half the columns (the cursor sent far right on one
// stops at its last column; then the line is single again), the secondary
// device attributes, and the device attributes, which every terminal answers
// last.
static const char kitty_question[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
static const char questions[] =
    "\x1b[16t\x1b[1;1H\x1b#6\x1b[999C\x1b[6n\x1b#5\x1b[1;1H\x1b[>c\x1b[c";

// ---------------------------------------------------------------- state

struct terminal_owner {
    int input = -1;  // our own descriptions of the terminal: non-blocking,
    int output = -1; // without changing the flags of the program's own descriptors
    termios saved{};
    termios raw{};
    std::atomic<bool> kitty{false}; // kitty images to delete on leaving
    int saved_stdout = -1;          // standard output and error before the capture
    int saved_stderr = -1;
    int capture = -1; // the capture's two sides
    int capture_slave = -1;
};
static terminal_owner owner;
static std::atomic<bool> taken{false};
static void (*after_stop)() = nullptr;

// ---------------------------------------------------------------- writing

static bool write_all(int fd, const char* data, size_t size, int patience_ms) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, patience_ms) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
    }
    return true;
}

bool send_to_terminal(const std::string& s, int patience_ms) {
    return write_all(owner.output, s.data(), s.size(), patience_ms);
}

int terminal_input_descriptor() {
    return owner.input;
}
int terminal_output_descriptor() {
    return owner.output;
}

// ---------------------------------------------------------------- giving back

// The modes as they were, the main screen, standard output and error back,
// written to output (the terminal).
static void restore_terminal(int output) {
    if (!taken.exchange(false)) return;
    if (owner.kitty.load())
        write_all(output, kitty_delete_all, sizeof kitty_delete_all - 1, leave_patience_ms);
    write_all(output, leave_sequence, sizeof leave_sequence - 1, leave_patience_ms);
    tcsetattr(owner.input, TCSANOW, &owner.saved);
    if (owner.saved_stdout >= 0) dup2(owner.saved_stdout, 1);
    if (owner.saved_stderr >= 0) dup2(owner.saved_stderr, 2);
}

// The modes as they were and the main screen, for a stop: the descriptors stay.
static void lend_terminal() {
    write_all(owner.output, leave_sequence, sizeof leave_sequence - 1, leave_patience_ms);
    tcsetattr(owner.input, TCSANOW, &owner.saved);
}

// A stop from outside (kill -TSTP; Ctrl-Z is a PC key): the shell gets the
// terminal as it was, and the process stops as the signal would stop it.
// Back (or where the kernel does not stop it), the terminal is taken again.
static void stop_signal(int) {
    int saved_errno = errno;
    if (taken.load()) lend_terminal();
    struct sigaction plain {
    }, own{};
    sigemptyset(&plain.sa_mask);
    plain.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &plain, &own);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    kill(getpid(), SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &own, nullptr);
    if (taken.load()) {
        retake_terminal();
        if (after_stop) after_stop();
    }
    errno = saved_errno;
}

// A crash still gives the terminal back, then ends as the signal would. The
// display thread may be drawing meanwhile: its writes from here on go to
// /dev/null, so that the giving back is the last the terminal gets.
static void fatal_signal(int signal) {
    int output = owner.output >= 0 ? dup(owner.output) : -1;
    int nowhere = open("/dev/null", O_WRONLY);
    if (output >= 0 && nowhere >= 0) dup2(nowhere, owner.output);
    restore_terminal(output >= 0 ? output : owner.output);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

static void install_crash_handlers() {
    // Again at every take: giving the terminal back leaves SIGQUIT and
    // SIGTSTP as the terminal's own keys want them.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = fatal_signal;
    action.sa_flags = SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGXCPU, SIGXFSZ})
        sigaction(s, &action, nullptr);
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = stop_signal;
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
}

void after_terminal_stop(void (*hook)()) {
    after_stop = hook;
}

void give_terminal_back(const std::string& captured) {
    if (!taken.load()) return;
    std::fflush(stdout);
    std::fflush(stderr);
    restore_terminal(owner.output);
    // The terminal's own keys work again, and this program is ending: its quit
    // key (Ctrl-\\) typed now finds nothing to quit, and Ctrl-Z stops as usual.
    std::signal(SIGQUIT, SIG_IGN);
    std::signal(SIGTSTP, SIG_DFL);
    // Now on the terminal's own screen.
    size_t at = 0;
    while (at < captured.size()) {
        ssize_t n = write(1, captured.data() + at, captured.size() - at);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) at += static_cast<size_t>(n);
    }
    for (int* fd : {&owner.capture, &owner.capture_slave, &owner.saved_stdout, &owner.saved_stderr,
                    &owner.input, &owner.output}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    owner.kitty.store(false);
}

// ---------------------------------------------------------------- taking

static int open_terminal_of(int fd, int flags) {
    const char* name = ttyname(fd);
    int own = name ? open(name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (own >= 0) return own;
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

bool take_terminal(std::string* reason) {
    owner.input = open_terminal_of(0, O_RDONLY);
    owner.output = open_terminal_of(1, O_WRONLY);
    if (owner.input < 0 || owner.output < 0 || tcgetattr(owner.input, &owner.saved) != 0) {
        *reason = std::string("cannot use the terminal (") + std::strerror(errno) + ")";
        for (int* fd : {&owner.input, &owner.output}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        return false;
    }
    install_crash_handlers();
    // Raw: every key as it is typed, Ctrl-C and Ctrl-Z included (they are PC
    // keys), Ctrl-S and Ctrl-Q too; no newline translation on output.
    termios& raw = owner.raw;
    raw = owner.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    taken.store(true);
    tcsetattr(owner.input, TCSANOW, &raw);
    send_to_terminal(std::string("\x1b[?1049h") + screen_modes + "\x1b[2J", leave_patience_ms);
    return true;
}

void retake_terminal() {
    tcsetattr(owner.input, TCSANOW, &owner.raw);
    static const char again[] = "\x1b[?1049h";
    write_all(owner.output, again, sizeof again - 1, leave_patience_ms);
    write_all(owner.output, screen_modes, sizeof screen_modes - 1, leave_patience_ms);
}

// ---------------------------------------------------------------- asking

bool ask_terminal(bool kitty_query) {
    return send_to_terminal(std::string(kitty_query ? kitty_question : "") + questions,
                            leave_patience_ms);
}

void terminal_has_kitty_images() {
    owner.kitty.store(true);
}

// ---------------------------------------------------------------- capture

void start_capture() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    int slave = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0) {
        const char* name = ptsname(master);
        if (name) slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (slave < 0) {
        close(master);
        return;
    }
    // A terminal for the programs still: the line settings and size of this one.
    tcsetattr(slave, TCSANOW, &owner.saved);
    winsize w{};
    if (ioctl(owner.output, TIOCGWINSZ, &w) == 0) ioctl(slave, TIOCSWINSZ, &w);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::fflush(stdout);
    std::fflush(stderr);
    owner.saved_stdout = fcntl(1, F_DUPFD_CLOEXEC, 3);
    dup2(slave, 1);
    if (isatty(2)) {
        owner.saved_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
        dup2(slave, 2);
    }
    owner.capture = master;
    owner.capture_slave = slave;
}

int capture_descriptor() {
    return owner.capture;
}

void read_captured(std::string& captured) {
    if (owner.capture < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(owner.capture, buffer, sizeof buffer)) > 0) {
        captured.append(buffer, static_cast<size_t>(n));
        if (captured.size() > captured_most) captured.erase(0, captured.size() - captured_most);
    }
}
