// A program on a pseudo-terminal, read through libvterm as a terminal would
// show it. The terminal answers the program's questions as a plain terminal
// (libvterm's own answers), as one that never answers, or as a sixel or a
// kitty terminal.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>
#include <vterm.h>

#include "code_page.h"

enum class answers { plain, silent, sixel, kitty };

struct pty_terminal {
    int master = -1, slave = -1;
    pid_t pid = -1;
    int exit_status = -1; // once ended
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    answers answer = answers::plain;
    std::string cell_answer = "\x1b[6;16;8t"; // a sixel or kitty terminal's cell size
    std::string scripted_answer; // a silent terminal's replies to the questions, when set
    std::string output;          // every byte the program sent
    termios before{};            // the terminal's modes before the program started
    bool alternate = false, cursor_visible = true;
    int bells = 0;
    int columns = 0, rows = 0;

    pty_terminal(int cols, int lines, answers a) : answer(a), columns(cols), rows(lines) {
        winsize w{};
        w.ws_col = static_cast<unsigned short>(cols);
        w.ws_row = static_cast<unsigned short>(lines);
        openpty(&master, &slave, nullptr, nullptr, &w);
        // Not inherited: a program that held its own terminal's master (or
        // another test's) would never see the hangup when the test dies.
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        tcgetattr(slave, &before);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        vt = vterm_new(lines, cols);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            auto* self = static_cast<pty_terminal*>(user);
            if (prop == VTERM_PROP_ALTSCREEN) self->alternate = value->boolean;
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean;
            return 1;
        };
        callbacks.bell = [](void* user) {
            ++static_cast<pty_terminal*>(user)->bells;
            return 1;
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        vterm_output_set_callback(
            vt,
            [](const char* s, size_t n, void* user) {
                auto* self = static_cast<pty_terminal*>(user);
                if (self->answer == answers::plain) self->send(std::string(s, n));
            },
            this);
    }
    ~pty_terminal() {
        if (pid > 0 && exit_status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        vterm_free(vt);
        close(master);
        close(slave);
    }

    // Starts program in folder with the extra environment entries.
    void start(const std::string& program, const std::string& folder,
               const std::vector<std::string>& environment) {
        pid = fork();
        if (pid == 0) {
            login_tty(slave);
            if (chdir(folder.c_str()) != 0) _exit(127);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("KOLIKKARI_MACHINE");
            // Not xterm nor mlterm, whatever ran the tests.
            for (const char* name : {"XTERM_VERSION", "MLTERM", "TMUX", "STY", "VTE_VERSION",
                                     "KONSOLE_VERSION", "KITTY_WINDOW_ID", "TERM_PROGRAM"})
                unsetenv(name);
            for (const std::string& e : environment) putenv(strdup(e.c_str()));
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    void send(const std::string& s) {
        size_t at = 0;
        while (at < s.size()) {
            ssize_t n = write(master, s.data() + at, s.size() - at);
            if (n > 0)
                at += static_cast<size_t>(n);
            else if (errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    // The answers of a sixel or kitty terminal, to the questions as they come.
    void answer_questions(const std::string& got) {
        if (answer == answers::silent && !scripted_answer.empty() &&
            got.find("\x1b[c") != std::string::npos)
            send(scripted_answer);
        if (answer != answers::sixel && answer != answers::kitty) return;
        if (answer == answers::kitty && got.find("\x1b_Gi=31,") != std::string::npos)
            send("\x1b_Gi=31;OK\x1b\\");
        if (got.find("\x1b[16t") != std::string::npos) send(cell_answer);
        if (got.find("\x1b[c") != std::string::npos)
            send(answer == answers::sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c");
    }

    // Reads what the program sends for up to ms milliseconds; false once it has ended.
    bool pump(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) > 0) {
            char buffer[65536];
            ssize_t n;
            while ((n = read(master, buffer, sizeof buffer)) > 0) {
                std::string got(buffer, static_cast<size_t>(n));
                output += got;
                vterm_input_write(vt, buffer, static_cast<size_t>(n));
                answer_questions(got);
            }
        }
        if (exit_status < 0 && pid > 0) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid)
                exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exit_status < 0;
    }

    // The text of row r (0-based), columns first to first + count - 1, with
    // trailing blanks dropped; step 2 reads every other cell.
    std::string row_text(int r, int first = 0, int count = -1, int step = 1) {
        if (count < 0) count = columns - first;
        std::string s;
        for (int i = 0; i < count; ++i) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{r, first + i * step}, &cell);
            append_utf8(s, cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ');
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::vector<std::string> all_rows() {
        std::vector<std::string> r;
        for (int i = 0; i < rows; ++i) r.push_back(row_text(i));
        return r;
    }
    bool shows(const std::string& text) {
        for (const std::string& r : all_rows())
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    // Waits are kept by the clock: a pump returns as soon as anything comes,
    // so counting pumps would cut a busy program's time short.
    static std::chrono::steady_clock::time_point after(int ms) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    }
    static bool passed(std::chrono::steady_clock::time_point t) {
        return std::chrono::steady_clock::now() >= t;
    }
    // Reads for ms, or until the program ends.
    void pump_for(int ms) {
        for (auto end = after(ms); !passed(end) && pump(10);) {
        }
    }
    // Reads until done() holds, at most ms; whether it held. Once the program
    // has ended there is nothing more to read.
    template <class F>
    bool pump_until(F done, int ms) {
        for (auto end = after(ms); !done(); pump(10))
            if (passed(end) || exit_status >= 0) return done();
        return true;
    }
    // Reads until some row shows text, at most ms.
    bool wait_for(const std::string& text, int ms) {
        return pump_until([&] { return shows(text); }, ms);
    }
    bool wait_for_end(int ms) {
        pump_until([] { return false; }, ms);
        pump(0);
        return exit_status >= 0;
    }
    VTermColor ink_at(int r, int c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        vterm_screen_convert_color_to_rgb(screen, &cell.fg);
        return cell.fg;
    }
    termios modes_now() {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};
