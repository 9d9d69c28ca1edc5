// The terminal front end: a display thread in the first program draws the
// machine on the terminal when its change counter moves, turns the bytes the
// terminal sends into machine keys, rings the bell for beeps, and follows the
// terminal's size. The programs stay single-threaded.
//
// Who owns what: the opener (the program's thread) takes the terminal and
// starts the capture before the thread starts, and gives both back after it
// has ended; in between the display thread alone draws, reads keys and reads
// the capture (terminal_device.cpp).
#include "terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "display_loop.h"
#include "key_names.h"
#include "render.h"
#include "screen_recorder.h"
#include "screen_snapshot.h"
#include "terminal_device.h"
#include "terminal_keys.h"
#include "terminal_picture.h"
#include "terminal_screen.h"

// ---------------------------------------------------------------- constants

// Frames come at most this often: text and symbols are small, pictures are not.
constexpr uint64_t cells_frame_ms = 33;
constexpr uint64_t picture_frame_ms = 100;
// The first frame waits at most this long from the start for the terminal's
// answers (a terminal answers in a few milliseconds; the program takes longer
// to draw its first screen). Answers that come later are still taken, and
// the next frame drawn whole as they say; a lone ESC is taken for the start
// of one for late_answer_span_ms.
constexpr uint64_t answer_wait_ms = 100;
constexpr uint64_t late_answer_span_ms = 5000;
// After the start the screen is looked at every millisecond while it is
// blank, for at most this long, so that the first picture shows when it comes.
constexpr uint64_t start_watch_ms = 1000;
// A terminal that takes nothing for this long has its frame dropped.
constexpr int output_patience_ms = 2000;
// Dots of a cell when the terminal does not say.
constexpr int assumed_cell_width = 10;
constexpr int assumed_cell_height = 20;
// Sizes the terminal reports are trusted up to these: a larger terminal is
// drawn on in a part this large, and a cell size outside them (or from a
// terminal that says nothing sane) gets symbols rather than pictures.
constexpr int most_columns = 400;
constexpr int most_rows = 150;
constexpr int fewest_cell_dots = 2;
constexpr int most_cell_dots = 128;
// Closing waits this long at most for a recording's file.
constexpr int recording_wait_ms = 1000;

// ---------------------------------------------------------------- state

// The display thread's own (the opener sets it up before the thread starts).
struct display_state {
    machine* m = nullptr;
    key_reader keys;    // the terminal's answers too
    terminal_kind kind; // what TERM and the locale say it shows
    picture_protocol protocol = picture_protocol::symbols;
    int columns = 80, rows = 24;
    int true_columns = 80; // unbounded, as asked about
    int cell_width = assumed_cell_width, cell_height = assumed_cell_height;
    bool cell_size_sane = true; // false: symbols, whatever the terminal speaks
    screen_snapshot snapshot;   // the machine's screen as this frame draws it
    bool drawn_as_picture = false;
    bool double_width_lines = false;   // the terminal has them
    bool shown_wide = false;           // 13h's lines are chosen by their rows now
    std::vector<bool> shown_wide_rows; // which lines are double-width then
    terminal_grid shown;               // what the terminal shows in cells
    bool shown_valid = false;
    screen_image image;
    screen_image sent; // the picture last sent in pixels
    bool sent_valid = false;
    screen_image celled; // the graphics screen the shown cells were made from
    screen_layout celled_layout;
    bool celled_valid = false;
    bool redraw = true;
    // The last frame showed a blank screen (or none was drawn yet): the next
    // is drawn as soon as the screen holds still, whatever the frame limit.
    bool shown_blank = true;
    uint32_t change_seen = 0;  // the change counter at the last look
    uint64_t moving_since = 0; // 0: it held still at the last look
    uint64_t watch_start_until = 0;
    look_timing look;
    bool answered = false;          // the terminal's answers are taken
    uint64_t first_frame_after = 0; // unless answered before
    uint64_t answers_awaited_until = 0;
    break_watch breaks; // Ctrl-\\, the terminal's quit key, is the PC's Ctrl-Break
    beep_listener beeps;
    std::string captured;     // what the programs wrote to standard output meanwhile
    screen_recorder recorder; // Ctrl-F6
    bool marked = false;      // the last frame was drawn as recorder.running says
    // The sign of a recording beside a picture, where it was written.
    bool mark_drawn = false;
    int mark_row = 0, mark_column = 0;
    // Lines for standard error once the terminal is given back (a recording
    // saved, or why not): the terminal has no place for them meanwhile.
    std::string said;
};
static display_state display;

// Its wake descriptor also carries SIGWINCH and SIGCONT.
static display_thread thread;
static std::atomic<bool> resized{false};

static bool send(const std::string& s) {
    return send_to_terminal(s, output_patience_ms);
}

static bool sane_cell_size(int width, int height) {
    return width >= fewest_cell_dots && width <= most_cell_dots && height >= fewest_cell_dots &&
           height <= most_cell_dots;
}

// The terminal's size as the kernel holds it, bounded; the cell size from its
// size in dots where that is given.
static void read_size(display_state& d) {
    winsize w{};
    if (ioctl(terminal_output_descriptor(), TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0)
        return;
    d.true_columns = w.ws_col;
    d.columns = std::min<int>(w.ws_col, most_columns);
    d.rows = std::min<int>(w.ws_row, most_rows);
    if (w.ws_xpixel > 0 && w.ws_ypixel > 0) {
        int width = w.ws_xpixel / w.ws_col, height = w.ws_ypixel / w.ws_row;
        d.cell_size_sane = sane_cell_size(width, height);
        if (d.cell_size_sane) {
            d.cell_width = width;
            d.cell_height = height;
        }
    }
}

// ---------------------------------------------------------------- signals

static void window_changed(int) {
    int saved_errno = errno;
    resized.store(true);
    wake_display_thread(thread);
    errno = saved_errno;
}

static void close_terminal_front_end();

static void close_at_exit() {
    close_terminal_front_end();
}

static void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A new size, or back from being stopped (the shell had the terminal
    // meanwhile): the next frame is drawn whole.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = window_changed;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
    after_terminal_stop([] { window_changed(SIGCONT); });
    std::atexit(close_at_exit);
}

// ---------------------------------------------------------------- frames

static bool frame_wanted(const display_state& d, const machine& m) {
    return d.redraw || snapshot_outdated(d.snapshot, m) || d.marked != d.recorder.running;
}

// What the answers say the terminal shows, taken once they are all in (the
// device attributes come last), at the start or late.
static void take_answers(display_state& d) {
    const terminal_answers& a = d.keys.answers;
    if (d.answered || !a.attributes) return;
    d.answered = true;
    // Double-width lines: the test's cursor stopped at the half of the
    // line, or mlterm, whose cursor goes on past it on such a line.
    d.double_width_lines =
        (a.cursor_column > 0 && d.true_columns >= 2 && a.cursor_column <= d.true_columns / 2) ||
        a.terminal_type == mlterm_type;
    // Kitty graphics, where answered, before sixels.
    if (a.kitty) {
        d.protocol = picture_protocol::kitty;
        terminal_has_kitty_images();
    } else if (a.sixel) {
        d.protocol = picture_protocol::sixel;
    }
    if (a.cell_size_said) {
        // However it is written: one that cannot be read is no sane size.
        d.cell_size_sane = sane_cell_size(a.cell_width, a.cell_height);
        if (d.cell_size_sane) {
            d.cell_width = a.cell_width;
            d.cell_height = a.cell_height;
        }
    }
    d.redraw = true;
}

// Everything below draws from the snapshot alone (s), never from the machine.
static bool as_picture(const display_state& d, const screen_snapshot& s, picture_place* place) {
    if (s.mode == video_mode::text || d.protocol == picture_protocol::symbols || !d.cell_size_sane)
        return false;
    // A terminal too small for the mode's cells gets the notice, not a tiny picture.
    if (!layout_of(s.mode, d.columns, d.rows).fits) return false;
    *place = place_picture(d.columns, d.rows, d.cell_width, d.cell_height);
    // Shrunk below its own dots a screen would lose its one-dot strokes (the
    // dots of ä): then its text is drawn as text, the rest as symbols.
    mode_geometry g = geometry_of(s.mode);
    return place->fits && place->columns * place->cell_width >= g.width &&
           place->rows * place->cell_height >= g.height;
}

// While Ctrl-F6 records, the terminal's top right corner (else its bottom
// right) says so, in cells the PC's screen leaves free; where it takes them
// all, only the line on standard error at the end tells.
constexpr char recording_mark[] = " REC ";
constexpr int recording_mark_width = sizeof recording_mark - 1;
constexpr uint32_t recording_mark_ink = 0xFFFFFF, recording_mark_paper = 0xAA0000;

// The mark's place on a terminal of columns x rows beside the PC's screen
// at left, top, width x height cells; false where there is none.
static bool mark_place(int columns, int rows, int left, int top, int width, int height, int* row,
                       int* column) {
    *column = columns - recording_mark_width;
    if (*column < 0) return false;
    bool beside = *column >= left + width;
    for (int r : {0, rows - 1})
        if (beside || r < top || r >= top + height) {
            *row = r;
            return true;
        }
    return false;
}

// The mark in the cells, beside the PC's screen as the layout puts it (on a
// double-width line, as that line's layout does); its cells blank again once
// the recording ends (a graphics screen's cells are kept from frame to frame).
static void mark_cells(const display_state& d, const screen_layout& layout,
                       const screen_layout& line_layout, const std::vector<bool>& wide_rows,
                       video_mode mode, terminal_grid& grid) {
    mode_geometry g = geometry_of(mode);
    int row, column;
    if (!layout.fits ||
        !mark_place(grid.columns, grid.rows, layout.left, layout.top, g.columns * layout.cell_width,
                    layout.shown_rows, &row, &column))
        return;
    if (wide_rows[static_cast<size_t>(row)]) {
        column = grid.columns / 2 - recording_mark_width;
        if (column < line_layout.left + g.columns) return;
    }
    for (int k = 0; k < recording_mark_width; ++k)
        grid.at(row, column + k) = d.recorder.running
                                       ? terminal_cell{static_cast<char32_t>(recording_mark[k]),
                                                       recording_mark_ink, recording_mark_paper}
                                       : terminal_cell{};
}

// The mark beside a picture, written or wiped as the recording goes.
static void mark_picture(display_state& d, const picture_place& place, std::string& out) {
    int row = 0, column = 0;
    bool wanted = d.recorder.running && mark_place(d.columns, d.rows, place.left, place.top,
                                                   place.columns, place.rows, &row, &column);
    if (d.mark_drawn && (!wanted || row != d.mark_row || column != d.mark_column)) {
        append_move(out, d.mark_row, d.mark_column);
        out += "\x1b[0;40m"; // black, as around the picture
        out.append(recording_mark_width, ' ');
        out += "\x1b[0m";
        d.mark_drawn = false;
    }
    if (wanted && !d.mark_drawn) {
        append_move(out, row, column);
        out += "\x1b[0;1;37;41m";
        out += recording_mark;
        out += "\x1b[0m";
        d.mark_drawn = true;
        d.mark_row = row;
        d.mark_column = column;
    }
}

// Where the terminal has double-width lines, mode 13h's rows of text alone
// are such lines (a PC cell one of the line's cells, the text as wide as the
// picture), and its rows with symbols single ones at two columns a PC cell,
// so that a picture keeps the symbols' whole resolution.
static void draw_cells(display_state& d, const screen_snapshot& s, std::string& out) {
    const machine& m = s.screen();
    bool wide = d.double_width_lines && s.mode == video_mode::mode_13h &&
                d.columns >= 2 * geometry_of(s.mode).columns && d.rows >= fewest_rows;
    if (wide != d.shown_wide) {
        // From single-width lines to chosen ones or back: all lines anew.
        if (d.shown_wide)
            for (int r = 0; r < d.rows; ++r) {
                append_move(out, r, 0);
                out += "\x1b#5";
            }
        out += "\x1b[0m\x1b[2J";
        d.shown_valid = false;
        d.shown_wide = wide;
    }
    terminal_grid grid;
    blank_grid(grid, d.columns, d.rows);
    screen_layout layout = layout_of(s.mode, d.columns, d.rows);
    // The double-width lines' own layout, in their columns (half the terminal's).
    screen_layout line_layout = layout_of(s.mode, d.columns / 2, d.rows, true);
    std::vector<bool> wide_rows(static_cast<size_t>(d.rows), false);
    bool celled = false;
    if (!layout.fits) {
        compose_notice(grid, d.columns, d.rows, geometry_of(s.mode).columns);
    } else if (s.mode == video_mode::text) {
        follow_rows(layout, lowest_text_row(m), s.cursor_visible ? s.cursor_row - 1 : -1);
        compose_text_mode(m, layout, grid);
    } else {
        int cell_height = geometry_of(s.mode).cell_height;
        render_screen(m, d.image);
        int lowest = lowest_drawn_row(d.image, cell_height);
        follow_rows(layout, lowest, -1);
        follow_rows(line_layout, lowest, -1);
        // Rows whose dots stayed keep their cells: libchafa runs on the changed ones only.
        bool same = d.celled_valid && d.shown_valid && d.shown.columns == d.columns &&
                    d.shown.rows == d.rows && d.celled_layout == layout;
        if (same) grid.cells = d.shown.cells;
        std::vector<bool> rows =
            changed_text_rows(same ? &d.celled : nullptr, d.image, layout, cell_height);
        if (wide) {
            std::vector<bool> line_rows(rows.size(), false), symbol_rows(rows.size(), false);
            for (int r = 0; r < layout.shown_rows; ++r) {
                int row = layout.top + r;
                bool text = text_only_row(d.image, s.mode, layout.first_row + r, d.kind);
                wide_rows[static_cast<size_t>(row)] = text;
                if (!rows[static_cast<size_t>(r)]) continue;
                // The row's cells anew: a line that changes width keeps nothing.
                for (int c = 0; c < d.columns; ++c) grid.at(row, c) = terminal_cell{};
                (text ? line_rows : symbol_rows)[static_cast<size_t>(r)] = true;
            }
            compose_graphics_mode(d.image, s.mode, line_layout, line_rows, d.kind, grid);
            compose_graphics_mode(d.image, s.mode, layout, symbol_rows, d.kind, grid);
        } else {
            compose_graphics_mode(d.image, s.mode, layout, rows, d.kind, grid);
        }
        std::swap(d.celled, d.image);
        d.celled_layout = layout;
        celled = true;
    }
    d.celled_valid = celled;
    mark_cells(d, layout, line_layout, wide_rows, s.mode, grid);
    if (!wide) {
        append_grid_changes(d.shown_valid ? &d.shown : nullptr, grid, d.kind.depth, out);
    } else {
        // Each line as wide as its row wants; one that changes width is sent
        // again whole, up to its half where it became double.
        terminal_grid before;
        if (d.shown_valid) {
            before = d.shown;
        } else {
            blank_grid(before, d.columns, d.rows);
            before.cursor_row = -1;
        }
        constexpr terminal_cell unknown{U'\xFFFF', 0xFFFFFFFFu, 0xFFFFFFFFu};
        d.shown_wide_rows.resize(static_cast<size_t>(d.rows), false);
        for (int r = 0; r < d.rows; ++r) {
            bool line_wide = wide_rows[static_cast<size_t>(r)];
            if (d.shown_valid && d.shown_wide_rows[static_cast<size_t>(r)] == line_wide) continue;
            append_move(out, r, 0);
            out += line_wide ? "\x1b#6" : "\x1b#5";
            for (int c = 0; c < d.columns; ++c)
                before.at(r, c) = line_wide && c >= d.columns / 2 ? grid.at(r, c) : unknown;
        }
        d.shown_wide_rows = wide_rows;
        append_grid_changes(&before, grid, d.kind.depth, out);
    }
    d.shown = std::move(grid);
    d.shown_valid = true;
}

static void draw_picture(display_state& d, const screen_snapshot& s, const picture_place& place,
                         std::string& out) {
    render_screen(s.screen(), d.image);
    std::vector<bool> rows = changed_picture_rows(d.sent_valid ? &d.sent : nullptr, d.image, place);
    if (!d.sent_valid && d.protocol == picture_protocol::kitty) out += kitty_delete_all;
    append_picture_rows(d.image, place, d.protocol, rows, out);
    std::swap(d.sent, d.image);
    d.sent_valid = true;
}

// Whether the screen just drawn shows nothing: blanks in the text mode, one
// colour all over in a graphics mode (a mode just set, the viewer's
// background filled before its picture comes).
static bool drawn_blank(const display_state& d, const screen_snapshot& s) {
    if (s.mode == video_mode::text) return lowest_text_row(s.screen()) < 0;
    if (!d.drawn_as_picture && !d.celled_valid) return false; // the notice
    const std::vector<uint8_t>& dots = (d.drawn_as_picture ? d.sent : d.celled).pixels;
    return std::all_of(dots.begin(), dots.end(), [&](uint8_t v) { return v == dots[0]; });
}

// After a blank screen, whether the screen held still since the last look,
// so that the first picture is not drawn half made (at most a frame's time).
static bool held_still(display_state& d, const machine& m, uint64_t now) {
    uint32_t change = m.change_count.load(std::memory_order_relaxed);
    if (change == d.change_seen) {
        d.moving_since = 0;
        return true;
    }
    d.change_seen = change;
    if (d.moving_since == 0) d.moving_since = now;
    return now >= d.moving_since + cells_frame_ms;
}

// False when the terminal took nothing for too long.
static bool draw_frame(display_state& d, const machine& m) {
    take_snapshot(m, d.snapshot);
    const screen_snapshot& s = d.snapshot;
    offer_screen(d.recorder, s.screen(), display_now_ms());
    std::string out;
    if (d.redraw) {
        out += "\x1b[0m\x1b[2J";
        d.mark_drawn = false;
        if (d.protocol == picture_protocol::kitty) out += kitty_delete_all;
        d.shown_valid = d.sent_valid = false;
    }
    picture_place place;
    d.drawn_as_picture = as_picture(d, s, &place);
    if (d.drawn_as_picture) {
        if (d.shown_wide) {
            for (int r = 0; r < d.rows; ++r) {
                append_move(out, r, 0);
                out += "\x1b#5";
            }
            d.shown_wide = false;
        }
        if (d.shown_valid || !d.sent_valid) {
            // From cells to a picture: the cells go first; and around it the
            // screen is black, as a PC's, not the terminal's own background.
            out += "\x1b[0;40m\x1b[2J\x1b[0m\x1b[?25l";
            d.shown_valid = false;
            d.mark_drawn = false;
        }
        draw_picture(d, s, place, out);
        mark_picture(d, place, out);
    } else {
        if (d.sent_valid) {
            out += "\x1b[0m\x1b[2J";
            if (d.protocol == picture_protocol::kitty) out += kitty_delete_all;
            d.sent_valid = false;
            d.shown_valid = false;
        }
        draw_cells(d, s, out);
        d.mark_drawn = false; // the cells hold the mark, if any
    }
    d.marked = d.recorder.running;
    d.redraw = false;
    if (out.empty()) return true;
    if (send(out)) return true;
    d.redraw = true; // cut off somewhere: the next frame starts afresh
    return false;
}

// ---------------------------------------------------------------- thread

static bool is_record_key(const key_entry& key) {
    key_entry ctrl_f6;
    return press_of(pc_key::f6, ctrl_key_form, &ctrl_f6) == key_press::key &&
           key.kind == ctrl_f6.kind && key.ascii == ctrl_f6.ascii && key.scan == ctrl_f6.scan;
}

static void say(display_state& d, const std::string& line) {
    d.said += std::string(program_invocation_short_name) + ": " + line + "\n";
}

// Ctrl-F6 starts a recording from the screen as it is, and stops it. The
// frames' snapshot is left alone: it tells whether a frame is due.
static void toggle_recording(display_state& d, uint64_t now) {
    if (d.recorder.running) return stop_recording(d.recorder, now);
    screen_snapshot first;
    take_snapshot(*d.m, first);
    if (!start_recording(d.recorder, first.screen(), now, thread.wake_descriptor))
        say(d, "no recording: the last is still being saved");
}

// Takes a recording's outcome, and stops one that has run its length.
static void look_at_recording(display_state& d, uint64_t now) {
    stop_if_longest(d.recorder, now);
    shot_outcome outcome;
    if (take_recording_outcome(d.recorder, &outcome)) say(d, outcome.said);
}

static void take_input(display_state& d, machine& m, const std::vector<terminal_input>& inputs,
                       uint64_t now) {
    for (const terminal_input& in : inputs) {
        if (in.kind == input_kind::key && is_record_key(in.key)) {
            toggle_recording(d, now);
            continue;
        }
        // Ctrl-\\ twice: a way out every terminal sends (Ctrl-Alt-Q needs Alt).
        if (in.kind == input_kind::switch_off ||
            (in.kind == input_kind::key && second_break(d.breaks, in.key, now))) {
            switch_off(m);
            continue;
        }
        push_key(m, in.key);
    }
}

// Milliseconds until the screen is looked at again.
static int wait_before_next_look(const display_state& d, const machine& m, uint64_t now,
                                 uint64_t next_frame, uint64_t escape_deadline) {
    uint64_t wait;
    if (!d.answered && now < d.first_frame_after)
        wait = d.first_frame_after - now;
    else if (frame_wanted(d, m))
        wait = next_frame > now ? next_frame - now : 0;
    else
        wait = wait_before_look(d.look, now);
    if ((d.shown_blank && now < d.watch_start_until) || d.moving_since != 0)
        wait = std::min(wait, answer_watch_ms);
    if (pending_wait_ms(d.keys) >= 0)
        wait = std::min(wait, escape_deadline > now ? escape_deadline - now : 0);
    return static_cast<int>(recording_limit_wait(d.recorder, now, wait));
}

static void display_loop(display_state& d) {
    machine& m = *d.m;
    uint64_t next_frame = 0, escape_deadline = 0;
    if (pending_wait_ms(d.keys) >= 0)
        escape_deadline = display_now_ms() + static_cast<uint64_t>(pending_wait_ms(d.keys));
    bool input_open = true;
    std::vector<terminal_input> inputs;
    while (!thread.stop_requested.load()) {
        uint64_t now = display_now_ms();
        int timeout = wait_before_next_look(d, m, now, next_frame, escape_deadline);
        pollfd watched[3] = {{input_open ? terminal_input_descriptor() : -1, POLLIN, 0},
                             {thread.wake_descriptor, POLLIN, 0},
                             {capture_descriptor(), POLLIN, 0}};
        int ready = poll(watched, 3, timeout);
        now = display_now_ms();
        if (ready > 0 && watched[1].revents) clear_display_wakes(thread);
        if (ready > 0 && watched[2].revents) read_captured(d.captured);
        if (resized.exchange(false)) {
            // After a stop the shell may have had the terminal: take it again.
            retake_terminal();
            read_size(d);
            d.redraw = true;
        }
        inputs.clear();
        if (d.keys.answers_awaited && now >= d.answers_awaited_until)
            d.keys.answers_awaited = false;
        if (ready > 0 && watched[0].revents) {
            char buffer[512];
            ssize_t n = read(terminal_input_descriptor(), buffer, sizeof buffer);
            if (n > 0) {
                read_keys(d.keys, buffer, static_cast<size_t>(n), inputs);
                int wait = pending_wait_ms(d.keys);
                if (wait >= 0) escape_deadline = now + static_cast<uint64_t>(wait);
                key_pushed(d.look, now);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The terminal is gone, as when the connection drops.
                input_open = false;
                switch_off(m);
            }
        } else if (pending_wait_ms(d.keys) >= 0 && now >= escape_deadline) {
            end_pending_escape(d.keys, inputs);
        }
        take_input(d, m, inputs, now);
        take_answers(d);
        look_at_recording(d, now);

        if (new_beeps(d.beeps, m) > 0) send("\a");
        if (!d.answered && now < d.first_frame_after) continue;
        if (frame_due(now, next_frame) && frame_wanted(d, m) &&
            (!d.shown_blank || held_still(d, m, now))) {
            draw_frame(d, m);
            d.moving_since = 0;
            d.shown_blank = drawn_blank(d, d.snapshot);
            // The frame limit for what follows a picture; none after a blank screen.
            next_frame = d.shown_blank
                             ? now
                             : now + (d.drawn_as_picture ? picture_frame_ms : cells_frame_ms);
        }
    }
}

static void display_main() {
    display_loop(display);
    // A recording still being written is not waited for long: its thread is
    // left to end with the process.
    shot_outcome outcome;
    if (leave_recorder(display.recorder, display_now_ms(), recording_wait_ms, &outcome))
        say(display, outcome.said);
}

// ---------------------------------------------------------------- front end

// The kitty query is an APC string, which tmux and GNU screen take for a
// title or a status line (and keep after the end), and the Linux console
// shows as text: asked only of terminals that are none of these.
static bool may_ask_for_kitty() {
    const char* term = std::getenv("TERM");
    std::string t = term ? term : "";
    for (const char* name : {"screen", "tmux", "linux", "vt", "dumb"})
        if (t.compare(0, std::strlen(name), name) == 0) return false;
    return !std::getenv("TMUX") && !std::getenv("STY");
}

// The locale's character set (its LC_CTYPE), whatever the program's own locale.
static std::string locale_codeset() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!locale) return "";
    std::string set = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return set;
}

static bool kind_here(terminal_kind* kind, std::string* reason) {
    return terminal_kind_of(std::getenv("COLORTERM"), std::getenv("TERM"), locale_codeset().c_str(),
                            kind, reason);
}

static bool terminal_can_run(std::string* reason) {
    if (!isatty(0) || !isatty(1)) {
        *reason = "standard input and output are not a terminal";
        return false;
    }
    terminal_kind kind;
    return kind_here(&kind, reason);
}

static bool open_terminal_front_end(machine& m, std::string* reason) {
    if (thread.thread.joinable()) return true;
    if (!terminal_can_run(reason)) return false;
    install_handlers();
    if (!take_terminal(reason)) return false;

    display = display_state{};
    display.m = &m;
    kind_here(&display.kind, reason);
    use_characters(display.kind);
    if (display.kind.characters == character_set::locale_bytes)
        read_locale_bytes(display.keys, display.kind.codeset);
    read_size(display);
    // The answers come to the display thread as input; the first frame
    // waits for them a little, the keys typed meanwhile go in as typed.
    ask_terminal(may_ask_for_kitty());
    display.keys.answers_awaited = true;
    display.first_frame_after = display_now_ms() + answer_wait_ms;
    display.answers_awaited_until = display_now_ms() + late_answer_span_ms;
    display.watch_start_until = display_now_ms() + start_watch_ms;
    display.change_seen = m.change_count.load(std::memory_order_relaxed);
    listen_from_now(display.beeps, m);
    start_capture();
    start_display_thread(thread, display_main);
    return true;
}

static void close_terminal_front_end() {
    stop_display_thread(thread);
    read_captured(display.captured);
    give_terminal_back(display.captured);
    display.captured.clear();
    if (!display.said.empty()) std::fputs(display.said.c_str(), stderr);
    display.said.clear();
}

const front_end terminal_front_end = {"terminal", terminal_can_run, open_terminal_front_end,
                                      close_terminal_front_end};
