// The terminal front end: a display thread in the first program draws the
// machine on the terminal when its change counter moves, turns the bytes the
// terminal sends into machine keys, rings the bell for beeps, and follows the
// terminal's size. The programs stay single-threaded.
//
// Who owns what: the opener (the program's thread) sets up the terminal and
// the capture before the thread starts, and gives both back after it ended;
// the thread alone draws and reads keys meanwhile. The saved terminal modes
// are also read by the fatal-signal handler, which gives the terminal back
// from whatever thread it runs on.
#include "terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "render.h"
#include "terminal_keys.h"
#include "terminal_picture.h"
#include "terminal_screen.h"

// ---------------------------------------------------------------- constants

// The terminal is asked what it can show; one that does not answer within
// this time is taken as a plain one.
constexpr int probe_wait_ms = 400;
// Frames come at most this often: text and symbols are small, pictures are not.
constexpr uint64_t cells_frame_ms = 33;
constexpr uint64_t picture_frame_ms = 100;
// After a key the screen is watched closely for the program's answer.
constexpr uint64_t answer_watch_ms = 2;
constexpr uint64_t answer_watch_span_ms = 50;
// A quiet screen changes only after a key or a PC clock tick: it is looked at
// just after each tick.
constexpr int64_t tick_look_margin_ns = 3000000;
// A terminal that takes nothing for this long has its frame dropped.
constexpr int output_patience_ms = 2000;
// What the programs write to standard output meanwhile is kept up to here
// (the latest part) and written out after the terminal is given back.
constexpr size_t captured_most = 65536;
// Dots of a cell when the terminal does not say.
constexpr int assumed_cell_width = 10;
constexpr int assumed_cell_height = 20;

// Enter: the alternate screen, no autowrap, the cursor hidden until a frame
// shows it, the VGA's blinking underline. Leave: every one of them undone,
// after ending any string a drawing was cut off in; colours and the cursor
// once more after the main screen is back, as its restored cursor brings its
// own.
static const char screen_modes[] = "\x1b[?7l\x1b[?25l\x1b[3 q\x1b[0m";
static const char leave_sequence[] =
    "\x18\x1b\\\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m\x1b[?25h";
static const char kitty_delete_all[] = "\x1b_Ga=d\x1b\\";
// The questions: kitty graphics, the cell size in dots, and the device
// attributes, which every terminal answers last.
static const char probe_sequence[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";

// ---------------------------------------------------------------- state

// The terminal as it was, for every way out; written before the thread
// starts and read by the handlers.
struct terminal_owner {
    int input = -1;  // our own descriptions of the terminal: non-blocking,
    int output = -1; // without changing the flags of the program's own descriptors
    termios saved{};
    termios raw{};
    bool kitty = false;
    int saved_stdout = -1; // standard output and error before the capture
    int saved_stderr = -1;
    int capture = -1; // the capture's master side
    int capture_slave = -1;
};
static terminal_owner owner;
static std::atomic<bool> terminal_taken{false};
static bool handlers_installed = false;

// The display thread's own.
struct display_state {
    machine* m = nullptr;
    key_reader keys;
    color_depth depth = color_depth::standard_16;
    picture_protocol protocol = picture_protocol::symbols;
    int columns = 80, rows = 24;
    int cell_width = assumed_cell_width, cell_height = assumed_cell_height;
    terminal_grid shown; // what the terminal shows in cells
    bool shown_valid = false;
    screen_image image;
    screen_image sent; // the picture last sent in pixels
    bool sent_valid = false;
    screen_image celled; // the graphics screen the shown cells were made from
    screen_layout celled_layout;
    bool celled_valid = false;
    bool redraw = true;
    uint32_t shown_change = 0;
    video_mode shown_mode = video_mode::text;
    uint8_t shown_cursor[3] = {0, 0, 0}; // visible, row, column
    uint32_t heard_beeps = 0;
    std::string captured;
};
static display_state display;

static std::thread display_thread;
static std::atomic<bool> stop_requested{false};
static std::atomic<bool> resized{false};
static int wake_event = -1; // an eventfd: the stop and SIGWINCH wake the thread

// ---------------------------------------------------------------- output

static uint64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

// Writes all of data to the non-blocking terminal, waiting at most patience_ms
// for it to take more; false when it would not, or is gone.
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

static bool send(const std::string& s) {
    return write_all(owner.output, s.data(), s.size(), output_patience_ms);
}

// ---------------------------------------------------------------- giving back

// Async-signal-safe: the terminal's modes as they were, standard output and
// error back to it. Only the first call acts.
static void give_terminal_back() {
    if (!terminal_taken.exchange(false)) return;
    if (owner.kitty) write_all(owner.output, kitty_delete_all, sizeof kitty_delete_all - 1, 500);
    write_all(owner.output, leave_sequence, sizeof leave_sequence - 1, 500);
    tcsetattr(owner.input, TCSANOW, &owner.saved);
    if (owner.saved_stdout >= 0) dup2(owner.saved_stdout, 1);
    if (owner.saved_stderr >= 0) dup2(owner.saved_stderr, 2);
}

// A crash still gives the terminal back, then ends as the signal would.
static void fatal_signal(int signal) {
    give_terminal_back();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

static void window_changed(int) {
    int saved_errno = errno;
    resized.store(true);
    uint64_t one = 1;
    ssize_t written = write(wake_event, &one, sizeof one);
    (void)written;
    errno = saved_errno;
}

static void close_at_exit() {
    close_terminal_front_end();
}

static void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = fatal_signal;
    action.sa_flags = SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGXCPU, SIGXFSZ})
        sigaction(s, &action, nullptr);
    // A new size, or back from being stopped (the shell had the terminal
    // meanwhile): the next frame is drawn whole.
    action.sa_handler = window_changed;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
    std::atexit(close_at_exit);
}

// ---------------------------------------------------------------- taking

static int open_terminal_of(int fd, int flags) {
    const char* name = ttyname(fd);
    int own = name ? open(name, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (own >= 0) return own;
    own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return own;
}

static void read_size(display_state& d) {
    winsize w{};
    if (ioctl(owner.output, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return;
    d.columns = w.ws_col;
    d.rows = w.ws_row;
    if (w.ws_xpixel > 0 && w.ws_ypixel > 0) {
        d.cell_width = w.ws_xpixel / w.ws_col;
        d.cell_height = w.ws_ypixel / w.ws_row;
    }
}

// The bytes of the answer that starts at s[at] with ESC; 0 when it is no
// answer, unfinished when it may still become one.
constexpr size_t unfinished = std::string::npos;
static size_t answer_length(const std::string& s, size_t at, display_state& d, bool* attributes) {
    size_t left = s.size() - at;
    if (left == 1 || (left == 2 && s[at + 1] == '_')) return unfinished;
    if (s.compare(at, 3, "\x1b_G") == 0) {
        size_t end = s.find("\x1b\\", at);
        if (end == std::string::npos) return unfinished;
        if (s.substr(at, end - at).find(";OK") != std::string::npos)
            d.protocol = picture_protocol::kitty;
        return end + 2 - at;
    }
    if (s.compare(at, 2, "\x1b[") != 0) return 0;
    size_t end = at + 2;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';' || s[end] == '?'))
        ++end;
    if (end >= s.size()) return unfinished;
    std::string body = s.substr(at + 2, end - at - 2);
    if (s[end] == 'c' && !body.empty() && body[0] == '?') {
        *attributes = true;
        // Attribute 4 is sixel graphics; kitty graphics, when answered, are preferred.
        size_t from = 1;
        while (from <= body.size()) {
            size_t semicolon = body.find(';', from);
            if (semicolon == std::string::npos) semicolon = body.size();
            if (body.substr(from, semicolon - from) == "4" &&
                d.protocol == picture_protocol::symbols)
                d.protocol = picture_protocol::sixel;
            from = semicolon + 1;
        }
        return end + 1 - at;
    }
    int height = 0, width = 0;
    if (s[end] == 't' && std::sscanf(body.c_str(), "6;%d;%d", &height, &width) == 2) {
        if (width > 0 && height > 0) {
            d.cell_width = width;
            d.cell_height = height;
        }
        return end + 1 - at;
    }
    return 0;
}

static void take_input(machine& m, const std::vector<terminal_input>& inputs);

// Asks the terminal what it can show; keys typed meanwhile are kept.
static void probe_terminal(display_state& d) {
    if (!send(probe_sequence)) return;
    std::string got, typed;
    bool attributes = false;
    uint64_t deadline = now_ms() + probe_wait_ms;
    while (!attributes) {
        uint64_t now = now_ms();
        if (now >= deadline) break;
        pollfd p{owner.input, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(deadline - now)) <= 0) break;
        char buffer[256];
        ssize_t n = read(owner.input, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        // Take out the answers; what is left is typing. An answer cut off
        // at the end of what came waits for the rest.
        size_t at = 0;
        while (at < got.size()) {
            size_t length = got[at] == 0x1b ? answer_length(got, at, d, &attributes) : 0;
            if (length == unfinished) break;
            if (length == 0) {
                typed += got[at++];
                continue;
            }
            at += length;
        }
        got.erase(0, at);
    }
    got = typed + got;
    // Keys typed while the terminal was asked go in as typed.
    std::vector<terminal_input> keys;
    if (!got.empty()) read_keys(d.keys, got.data(), got.size(), keys);
    take_input(*d.m, keys);
}

// Standard output and error, where they are this terminal, go to a
// pseudo-terminal of our own while the machine is shown: its text would
// otherwise land in the drawing. It stays a terminal for the programs.
static void start_capture() {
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

static void take_captured(std::string& captured) {
    if (owner.capture < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(owner.capture, buffer, sizeof buffer)) > 0) {
        captured.append(buffer, static_cast<size_t>(n));
        if (captured.size() > captured_most) captured.erase(0, captured.size() - captured_most);
    }
}

// ---------------------------------------------------------------- frames

static bool cursor_moved(const display_state& d, const machine& m) {
    return m.mode == video_mode::text &&
           (d.shown_cursor[0] != m.cursor_visible || d.shown_cursor[1] != m.cursor_row ||
            d.shown_cursor[2] != m.cursor_column);
}

static bool frame_wanted(const display_state& d, const machine& m) {
    return d.redraw || m.change_count.load(std::memory_order_acquire) != d.shown_change ||
           m.mode != d.shown_mode || cursor_moved(d, m);
}

static bool as_picture(const display_state& d, const machine& m, picture_place* place) {
    if (m.mode == video_mode::text || d.protocol == picture_protocol::symbols) return false;
    *place = place_picture(d.columns, d.rows, d.cell_width, d.cell_height);
    return place->fits;
}

static void draw_cells(display_state& d, const machine& m, std::string& out) {
    terminal_grid grid;
    blank_grid(grid, d.columns, d.rows);
    screen_layout layout = layout_of(m.mode, d.columns, d.rows);
    bool celled = false;
    if (!layout.fits) {
        compose_notice(grid, d.columns, d.rows, geometry_of(m.mode).columns);
    } else if (m.mode == video_mode::text) {
        follow_rows(layout, lowest_text_row(m), m.cursor_visible ? m.cursor_row - 1 : -1);
        compose_text_mode(m, layout, grid);
    } else {
        int cell_height = geometry_of(m.mode).cell_height;
        render_screen(m, d.image);
        follow_rows(layout, lowest_drawn_row(d.image, cell_height), -1);
        // Rows whose dots stayed keep their cells: libchafa runs on the changed ones only.
        bool same = d.celled_valid && d.shown_valid && d.shown.columns == d.columns &&
                    d.shown.rows == d.rows && d.celled_layout == layout;
        if (same) grid.cells = d.shown.cells;
        std::vector<bool> rows =
            changed_text_rows(same ? &d.celled : nullptr, d.image, layout, cell_height);
        compose_graphics_mode(d.image, m.mode, layout, rows, grid);
        std::swap(d.celled, d.image);
        d.celled_layout = layout;
        celled = true;
    }
    d.celled_valid = celled;
    append_grid_changes(d.shown_valid ? &d.shown : nullptr, grid, d.depth, out);
    d.shown = std::move(grid);
    d.shown_valid = true;
}

static void draw_picture(display_state& d, const machine& m, const picture_place& place,
                         std::string& out) {
    render_screen(m, d.image);
    std::vector<bool> rows = changed_picture_rows(d.sent_valid ? &d.sent : nullptr, d.image, place);
    if (!d.sent_valid && d.protocol == picture_protocol::kitty) out += kitty_delete_all;
    append_picture_rows(d.image, place, d.protocol, rows, out);
    std::swap(d.sent, d.image);
    d.sent_valid = true;
}

// False when the terminal took nothing for too long.
static bool draw_frame(display_state& d, const machine& m) {
    uint32_t change = m.change_count.load(std::memory_order_acquire);
    std::string out;
    if (d.redraw) {
        out += "\x1b[0m\x1b[2J";
        if (d.protocol == picture_protocol::kitty) out += kitty_delete_all;
        d.shown_valid = d.sent_valid = false;
    }
    picture_place place;
    if (as_picture(d, m, &place)) {
        if (d.shown_valid) {
            // From cells to a picture: the cells go first.
            out += "\x1b[0m\x1b[2J\x1b[?25l";
            d.shown_valid = false;
        }
        draw_picture(d, m, place, out);
    } else {
        if (d.sent_valid) {
            out += "\x1b[0m\x1b[2J";
            if (d.protocol == picture_protocol::kitty) out += kitty_delete_all;
            d.sent_valid = false;
            d.shown_valid = false;
        }
        draw_cells(d, m, out);
    }
    d.redraw = false;
    d.shown_change = change;
    d.shown_mode = m.mode;
    d.shown_cursor[0] = m.cursor_visible;
    d.shown_cursor[1] = m.cursor_row;
    d.shown_cursor[2] = m.cursor_column;
    if (out.empty()) return true;
    if (send(out)) return true;
    d.redraw = true; // cut off somewhere: the next frame starts afresh
    return false;
}

// ---------------------------------------------------------------- thread

static void take_input(machine& m, const std::vector<terminal_input>& inputs) {
    for (const terminal_input& in : inputs) {
        if (in.kind == input_kind::switch_off) {
            switch_off(m);
            continue;
        }
        push_key(m, in.key);
    }
}

// Milliseconds until the screen is looked at again.
static int wait_before_look(const display_state& d, const machine& m, uint64_t now,
                            uint64_t next_frame, uint64_t watch_until, uint64_t escape_deadline) {
    uint64_t wait;
    if (frame_wanted(d, m))
        wait = next_frame > now ? next_frame - now : 0;
    else if (now < watch_until)
        wait = answer_watch_ms;
    else
        wait =
            static_cast<uint64_t>((nanoseconds_to_next_tick() + tick_look_margin_ns) / 1000000 + 1);
    if (keys_pending(d.keys))
        wait = std::min(wait, escape_deadline > now ? escape_deadline - now : 0);
    return static_cast<int>(wait);
}

static void display_loop(display_state& d) {
    machine& m = *d.m;
    uint64_t next_frame = 0, watch_until = 0, escape_deadline = 0;
    bool input_open = true;
    std::vector<terminal_input> inputs;
    while (!stop_requested.load()) {
        uint64_t now = now_ms();
        int timeout = wait_before_look(d, m, now, next_frame, watch_until, escape_deadline);
        pollfd watched[3] = {{input_open ? owner.input : -1, POLLIN, 0},
                             {wake_event, POLLIN, 0},
                             {owner.capture, POLLIN, 0}};
        int ready = poll(watched, 3, timeout);
        now = now_ms();
        if (ready > 0 && watched[1].revents) {
            uint64_t count;
            ssize_t n = read(wake_event, &count, sizeof count);
            (void)n;
        }
        if (ready > 0 && watched[2].revents) take_captured(d.captured);
        if (resized.exchange(false)) {
            // After a stop the shell may have had the terminal: take it again.
            tcsetattr(owner.input, TCSANOW, &owner.raw);
            send(screen_modes);
            read_size(d);
            d.redraw = true;
        }
        inputs.clear();
        if (ready > 0 && watched[0].revents) {
            char buffer[512];
            ssize_t n = read(owner.input, buffer, sizeof buffer);
            if (n > 0) {
                read_keys(d.keys, buffer, static_cast<size_t>(n), inputs);
                if (keys_pending(d.keys)) escape_deadline = now + escape_wait_ms;
                watch_until = now + answer_watch_span_ms;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The terminal is gone, as when the connection drops.
                input_open = false;
                switch_off(m);
            }
        } else if (keys_pending(d.keys) && now >= escape_deadline) {
            flush_keys(d.keys, inputs);
        }
        take_input(m, inputs);

        uint32_t beeps = m.beep_count.load();
        if (beeps != d.heard_beeps) {
            d.heard_beeps = beeps;
            send("\a");
        }
        if (now >= next_frame && frame_wanted(d, m)) {
            picture_place place;
            next_frame = now + (as_picture(d, m, &place) ? picture_frame_ms : cells_frame_ms);
            draw_frame(d, m);
        }
    }
}

static void display_main() {
    // Signals go to the program's thread, whose handlers power off.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    display_loop(display);
}

// ---------------------------------------------------------------- front end

bool terminal_available(std::string* reason) {
    if (isatty(0) && isatty(1)) return true;
    *reason = "standard input and output are not a terminal";
    return false;
}

bool open_terminal_front_end(machine& m, std::string* reason) {
    if (display_thread.joinable()) return true;
    if (!terminal_available(reason)) return false;
    owner.input = open_terminal_of(0, O_RDONLY);
    owner.output = open_terminal_of(1, O_WRONLY);
    if (owner.input < 0 || owner.output < 0 || tcgetattr(owner.input, &owner.saved) != 0) {
        *reason = std::string("cannot use the terminal (") + std::strerror(errno) + ")";
        return false;
    }
    if (wake_event < 0) wake_event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    install_handlers();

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
    terminal_taken.store(true);
    tcsetattr(owner.input, TCSANOW, &raw);

    display = display_state{};
    display.m = &m;
    display.depth = color_depth_of(std::getenv("COLORTERM"), std::getenv("TERM"));
    read_size(display);
    send(std::string("\x1b[?1049h") + screen_modes + "\x1b[2J");
    probe_terminal(display);
    owner.kitty = display.protocol == picture_protocol::kitty;
    display.heard_beeps = m.beep_count.load();
    start_capture();

    stop_requested.store(false);
    display_thread = std::thread(display_main);
    return true;
}

void close_terminal_front_end() {
    if (display_thread.joinable() && display_thread.get_id() != std::this_thread::get_id()) {
        stop_requested.store(true);
        uint64_t one = 1;
        ssize_t written = write(wake_event, &one, sizeof one);
        (void)written; // the thread still looks within a tick
        display_thread.join();
    }
    if (!terminal_taken.load()) return;
    std::fflush(stdout);
    std::fflush(stderr);
    take_captured(display.captured);
    give_terminal_back();
    // Now on the terminal's own screen: what the programs wrote meanwhile.
    const std::string& text = display.captured;
    if (!text.empty()) {
        size_t at = 0;
        while (at < text.size()) {
            ssize_t n = write(1, text.data() + at, text.size() - at);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) at += static_cast<size_t>(n);
        }
    }
    display.captured.clear();
    for (int* fd : {&owner.capture, &owner.capture_slave, &owner.saved_stdout, &owner.saved_stderr,
                    &owner.input, &owner.output}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}
