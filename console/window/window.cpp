// The window front end: a display thread in the first program shows the
// machine in an SDL window, turns host keys into machine keys, sounds the
// beeps, and closing the window switches the machine off. The programs stay
// single-threaded; this thread only reads the screen and writes the key buffer.
// This file holds the thread, its loop and its events; the picture, the sound
// and the X watching have files of their own.
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "coin_icon.h"
#include "display_loop.h"
#include "picture_layout.h"
#include "screen_recorder.h"
#include "screen_snapshot.h"
#include "user_folders.h"
#include "window.h"
#include "window_keys.h"
#include "window_picture.h"
#include "window_settings.h"
#include "window_shots.h"
#include "window_sound.h"
#include "window_x.h"

constexpr unsigned gl_renderer = 0x1F01; // glGetString's GL_RENDERER
constexpr int assumed_refresh_hz = 60;   // when the display does not say
constexpr int icon_size = 64;
// For a while after a change the screen is looked at every frame, since one
// change tends to bring more (a line written, a bar growing).
constexpr uint64_t lively_span_ms = 100;
// How long closing waits for a screenshot still being written, and for the
// window's size to be remembered.
constexpr int shot_wait_ms = 1000;
constexpr int memory_wait_ms = 500;
// How long the note on the picture stays after a screenshot.
constexpr uint64_t note_span_ms = 2000;
// A program that ends within this long of showing something it was not asked
// for by a key leaves the window open until a key or a close, so that its
// last words can be read.
constexpr uint64_t last_words_ms = 2000;
constexpr uint64_t key_answer_ms = 500;

// ---------------------------------------------------------------- state

enum class start_state { pending, open, failed };

// Shared by the program's thread, which opens and closes the front end, and
// the display thread. The program's thread alone starts and joins the thread;
// the start fields are guarded by start_mutex.
struct display_link {
    display_thread thread;
    machine* m = nullptr;          // set before the thread starts
    std::atomic<bool> done{false}; // the display thread has closed the window
    std::mutex start_mutex;
    std::condition_variable start_signal;
    start_state start = start_state::pending;
    std::string start_reason;
};
static display_link front;

// A full screen made by hand, where no window manager makes it.
struct own_fullscreen {
    bool on = false;
    SDL_Rect windowed{}; // where the window was before
};

// The display thread's own, from opening the window to closing it.
struct display {
    machine* m = nullptr;
    // Every frame and screenshot is drawn from one copy of the machine's screen.
    screen_snapshot snapshot;
    SDL_Window* window = nullptr;
    // The X server connection, watched directly so that a wait costs one
    // poll; -1 where the window is not on X and SDL waits.
    int x_connection = -1;
    uint64_t frame_ms = 1000 / assumed_refresh_hz;
    // A key press whose key went in; the text input that the same press brings is dropped.
    bool press_taken = false;
    look_timing look;
    break_watch breaks;
    uint64_t lively_until = 0;
    uint64_t next_frame_ms = 0;   // no frame of the machine before then
    uint32_t change_at_start = 0; // the change count when the window opened
    bool icon_set = false;
    bool shot_requested = false; // a screenshot key: saved with the next frame
    shot_kind shot_wanted = shot_kind::both;
    shot_saver saver;
    screen_recorder recorder; // Ctrl-F6
    uint64_t note_until = 0;  // the note on the picture goes then; 0: none
    // Remembered for the next run: the size when not in full screen.
    window_memory memory_at_start;
    window_size opened{0, 0}; // the size and state it opened with
    bool opened_full = false;
    window_size windowed{0, 0};
    uint64_t last_key_ms = 0;     // when a key last went into the machine
    uint64_t change_shown_ms = 0; // when the screen as shown last changed
    bool holding = false;         // the program has ended; waiting for a key or a close
    bool hold_over = false;
    own_fullscreen own_full;
    window_picture picture;
    beeper sound;
};

// ---------------------------------------------------------------- settings

// Messages name the program, as its own do.
static const char* program_name() {
    return program_invocation_short_name;
}

static bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A setting from the environment: the index of its value in choices, the
// first (the default) when unset or empty, and said on standard error when
// it is none of them.
static int setting(const char* name, std::initializer_list<const char*> choices) {
    const char* value = std::getenv(name);
    if (!value || !*value) return 0;
    int index = 0;
    for (const char* choice : choices) {
        if (std::strcmp(value, choice) == 0) return index;
        ++index;
    }
    std::string known;
    for (const char* choice : choices) known += std::string(known.empty() ? "" : " or ") + choice;
    std::fprintf(stderr, "%s: %s=%s is not known (%s); it is ignored\n", program_name(), name,
                 value, known.c_str());
    return 0;
}

// ---------------------------------------------------------------- events

static void push_keys(display& d, const key_entry* keys, int count, uint64_t now) {
    for (int i = 0; i < count; ++i) {
        if (second_break(d.breaks, keys[i], now)) {
            switch_off(*d.m);
            return;
        }
        push_key(*d.m, keys[i]);
    }
    if (count == 0) return;
    key_pushed(d.look, now);
    d.last_key_ms = now;
}

// Without a window manager the window itself is moved over the whole display
// and back, so that the picture is never drawn for a size the window lacks.
static void toggle_own_fullscreen(display& d) {
    own_fullscreen& own = d.own_full;
    if (own.on) {
        SDL_SetWindowSize(d.window, own.windowed.w, own.windowed.h);
        SDL_SetWindowPosition(d.window, own.windowed.x, own.windowed.y);
        own.on = false;
        return;
    }
    SDL_Rect bounds;
    int index = SDL_GetWindowDisplayIndex(d.window);
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return;
    SDL_GetWindowPosition(d.window, &own.windowed.x, &own.windowed.y);
    SDL_GetWindowSize(d.window, &own.windowed.w, &own.windowed.h);
    SDL_SetWindowPosition(d.window, bounds.x, bounds.y);
    SDL_SetWindowSize(d.window, bounds.w, bounds.h);
    SDL_RaiseWindow(d.window);
    own.on = true;
}

static void toggle_fullscreen(display& d) {
    bool full = SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN;
    // Asked when needed, not at opening: a window manager may come or go
    // meanwhile, and asking costs the start two round trips to the server.
    if (d.own_full.on || (!full && x_without_window_manager(d.window)))
        toggle_own_fullscreen(d);
    else
        SDL_SetWindowFullscreen(d.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    d.picture.redraw_needed = true;
}

static void show_note(display& d, const std::string& text, uint64_t until) {
    d.picture.note = text;
    d.note_until = until;
    d.picture.redraw_needed = true;
}

// The pictures are taken here and written by the saver's thread.
static void save_shot(display& d, seen_picture seen, uint64_t now) {
    screen_image pc;
    render_screen(d.snapshot.screen(), pc);
    if (!start_saving(d.saver, d.shot_wanted, std::move(pc), std::move(seen),
                      front.thread.wake_descriptor)) {
        std::fprintf(stderr, "%s: no screenshot: the last one is still being saved\n",
                     program_name());
        show_note(d, "no screenshot: the last one is still being saved", now + note_span_ms);
    }
}

// Says how a shot went on standard error and for a while on the picture.
static void report_shot(display& d, uint64_t now) {
    shot_outcome outcome;
    if (!take_outcome(d.saver, &outcome)) return;
    std::fprintf(stderr, "%s: %s\n", program_name(), outcome.said.c_str());
    if (!d.holding) show_note(d, outcome.note, now + note_span_ms);
}

// Ctrl-F6 starts a recording from the screen as it is, and stops it.
static void toggle_recording(display& d) {
    uint64_t now = display_now_ms();
    if (d.recorder.running) return stop_recording(d.recorder, now);
    take_snapshot(*d.m, d.snapshot);
    bool started =
        start_recording(d.recorder, d.snapshot.screen(), now, front.thread.wake_descriptor);
    show_note(
        d, started ? "recording: Ctrl-F6 stops it" : "no recording: the last is still being saved",
        now + note_span_ms);
}

// Says how a recording went, as a shot is said.
static void report_recording(display& d, uint64_t now) {
    shot_outcome outcome;
    stop_if_longest(d.recorder, now);
    if (!take_recording_outcome(d.recorder, &outcome)) return;
    std::fprintf(stderr, "%s: %s\n", program_name(), outcome.said.c_str());
    if (!d.holding) show_note(d, outcome.note, now + note_span_ms);
}

static void request_shot(display& d, shot_kind kind) {
    d.shot_requested = true;
    d.shot_wanted = kind;
}

// Keys of the window itself, which no program sees: Alt-Enter, Print Screen,
// Ctrl-F5, Alt-F5, Ctrl-F6 and Ctrl-Alt-Q. True when the press was one of them.
static bool window_key(display& d, const SDL_KeyboardEvent& e) {
    const SDL_Keysym& key = e.keysym;
    bool ctrl = key.mod & KMOD_CTRL, alt = key.mod & KMOD_ALT;
    bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (key.mod & KMOD_ALT)) {
        if (!e.repeat) toggle_fullscreen(d);
        return true;
    }
    if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
        if (!e.repeat) request_shot(d, shot_kind::both);
        return true;
    }
    // Print Screen is often taken by the desktop; these two seldom are.
    if (key.scancode == SDL_SCANCODE_F5 && ctrl != alt) {
        if (!e.repeat) request_shot(d, ctrl ? shot_kind::pc : shot_kind::shown);
        return true;
    }
    if (key.scancode == SDL_SCANCODE_F6 && ctrl && !alt) {
        if (!e.repeat) toggle_recording(d);
        return true;
    }
    if (key.sym == SDLK_q && (key.mod & KMOD_CTRL) && (key.mod & KMOD_ALT)) {
        // As closing the window: the machine switches off and every program ends.
        switch_off(*d.m);
        return true;
    }
    return false;
}

static bool full_now(const display& d) {
    return d.own_full.on || (SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN);
}

// While the window waits after the program's end, a key or a close ends it.
static void handle_held_event(display& d, const SDL_Event& e) {
    if (e.type == SDL_QUIT) d.hold_over = true;
    if (e.type == SDL_WINDOWEVENT) d.picture.redraw_needed = true;
    if (e.type != SDL_KEYDOWN || e.key.repeat) return;
    if (window_key(d, e.key)) return;
    switch (e.key.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI: break;
    default: d.hold_over = true;
    }
}

static void handle_event(display& d, const SDL_Event& e, uint64_t now) {
    key_entry keys[most_text_keys];
    if (d.holding) return handle_held_event(d, e);
    switch (e.type) {
    case SDL_QUIT:
        // Closing the window switches the machine off; every program ends.
        switch_off(*d.m);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) forget_alt_code();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !full_now(d))
            SDL_GetWindowSize(d.window, &d.windowed.width, &d.windowed.height);
        d.picture.redraw_needed = true;
        break;
    case SDL_KEYDOWN: {
        if (window_key(d, e.key)) {
            d.press_taken = true;
            break;
        }
        press_outcome outcome = map_key_press(e.key.keysym, &keys[0]);
        d.press_taken = outcome != press_outcome::text_follows;
        if (outcome == press_outcome::key) push_keys(d, keys, 1, now);
        break;
    }
    case SDL_KEYUP:
        d.press_taken = false;
        if (map_key_release(e.key.keysym, &keys[0])) push_keys(d, keys, 1, now);
        break;
    case SDL_TEXTINPUT:
        if (d.press_taken) break;
        push_keys(d, keys, map_text(e.text.text, keys, most_text_keys), now);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- opening

// A display is named; whether it opens is seen only by opening it.
static bool window_can_run(std::string* reason) {
    if (variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY") ||
        variable_set("SDL_VIDEODRIVER"))
        return true;
    *reason = "no display to open the window on (DISPLAY is not set)";
    return false;
}

// The displays a window can open on, unless SDL_VIDEODRIVER says otherwise:
// never SDL's offscreen or dummy ones, where the programs would run unseen.
static bool choose_video_drivers(std::string* reason) {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return true;
    std::string drivers;
    if (variable_set("DISPLAY")) drivers = "x11";
    if (variable_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) return window_can_run(reason);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

static std::string display_error() {
    std::string name = variable_set("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (name.empty() && variable_set("WAYLAND_DISPLAY")) name = std::getenv("WAYLAND_DISPLAY");
    std::string on = name.empty() ? "" : " on display " + name;
    return "cannot open the window" + on + " (" + SDL_GetError() + ")";
}

// An OpenGL that draws on the processor (as under a virtual X server) costs
// far more than writing the picture's pixels into the window ourselves.
static bool drawn_by_processor(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using get_string = const unsigned char* (*)(unsigned);
    auto gl_get_string = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = gl_get_string ? gl_get_string(gl_renderer) : nullptr;
    if (!name) return false;
    std::string s(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (s.find(cpu) != std::string::npos) return true;
    return false;
}

static void set_icon(SDL_Window* window) {
    static uint8_t rgba[icon_size * icon_size * 4];
    paint_coin_icon(icon_size, rgba);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba, icon_size, icon_size, 32,
                                                           icon_size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The remembered size where it fits the desktop, else the opening size.
static window_size size_to_open(const window_memory& memory, const SDL_Rect& usable) {
    window_size size = initial_window_size(usable.w, usable.h);
    if (!memory.known) return size;
    size = {memory.width, memory.height};
    int least_width = std::min(window_unit_width, usable.w > 0 ? usable.w : window_unit_width);
    int least_height = std::min(window_unit_height, usable.h > 0 ? usable.h : window_unit_height);
    if (usable.w > 0) size.width = std::min(size.width, usable.w);
    if (usable.h > 0) size.height = std::min(size.height, usable.h);
    size.width = std::max(size.width, least_width);
    size.height = std::max(size.height, least_height);
    return size;
}

// On the program's thread, before the display thread exists: while a process
// has one thread, the C library takes no lock for each character read, and
// Xlib reads the compose tables (thousands of lines) a character at a time.
static bool start_video(std::string* reason) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the program's own handlers power off
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's surface in the X server's memory, without a GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!choose_video_drivers(reason)) return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *reason = display_error();
        SDL_Quit();
        return false;
    }
    return true;
}

static bool open_window(display& d, std::string* reason) {
    d.memory_at_start = read_window_memory();
    // The variable, where set, wins over what was remembered.
    bool fullscreen = variable_set("KOLIKKARI_FULLSCREEN")
                          ? setting("KOLIKKARI_FULLSCREEN", {"0", "1"}) == 1
                          : d.memory_at_start.fullscreen;
    d.picture.smooth = setting("KOLIKKARI_SCALE", {"sharp", "smooth"}) == 1;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    window_size size = size_to_open(d.memory_at_start, usable);
    d.windowed = d.opened = size;
    d.opened_full = fullscreen;
    d.window =
        SDL_CreateWindow("Kolikkari", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d.window) {
        *reason = display_error();
        return false;
    }
    // Where no card draws, the OpenGL stack is not even loaded to find that out.
    bool driver_asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    SDL_Renderer* r = driver_asked || x_graphics_card_draws(d.window)
                          ? SDL_CreateRenderer(d.window, -1, 0)
                          : nullptr;
    if (r && !driver_asked && drawn_by_processor(r)) {
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    // Without a renderer that draws on a graphics card, the picture goes
    // straight into the window's surface, only the rows that changed.
    if (!r && !SDL_GetWindowSurface(d.window)) {
        *reason = display_error();
        return false;
    }
    d.picture.window = d.window;
    d.picture.renderer = r;
    // The picture at 1x, unless the desktop is smaller.
    SDL_SetWindowMinimumSize(d.window, std::min(window_unit_width, size.width),
                             std::min(window_unit_height, size.height));
    if (fullscreen) toggle_fullscreen(d);
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(d.window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        d.frame_ms = static_cast<uint64_t>(1000 / mode.refresh_rate);
    return true;
}

static void close_window(display& d) {
    close_beeper(d.sound);
    close_picture(d.picture);
    if (d.window) SDL_DestroyWindow(d.window);
    d.window = nullptr;
    SDL_Quit();
}

// ---------------------------------------------------------------- the thread

static void report_start(start_state state, const std::string& reason) {
    std::lock_guard<std::mutex> lock(front.start_mutex);
    front.start = state;
    front.start_reason = reason;
    front.start_signal.notify_all();
}

// Sleeps until host events come, the stop is asked for, or timeout_ms pass.
// False when no events came.
static bool wait_for_host(const display& d, uint64_t timeout_ms) {
    int timeout = static_cast<int>(timeout_ms);
    if (d.x_connection < 0) return SDL_WaitEventTimeout(nullptr, timeout) == 1;
    pollfd watched[2] = {{d.x_connection, POLLIN, 0}, {front.thread.wake_descriptor, POLLIN, 0}};
    if (poll(watched, 2, timeout) <= 0) return false;
    if (watched[1].revents != 0) clear_display_wakes(front.thread);
    // A broken connection counts too: reading it runs Xlib's error handler.
    return watched[0].revents != 0;
}

// Milliseconds until the screen is looked at again.
static uint64_t wait_before_next_look(const display& d, uint64_t now, uint64_t next_frame) {
    uint64_t wait = wait_before_look(d.look, now);
    if (wait == answer_watch_ms) return wait;
    if (now < d.lively_until) wait = std::min(wait, d.frame_ms);
    // The picture as last drawn tells the mode: the machine's mode byte is
    // the program's to change at any time.
    const screen_image& shown = d.picture.image;
    bool text_shown = shown.width == text_columns * text_cell_width &&
                      shown.height == text_rows * text_cell_height;
    if (text_shown && d.m->cursor_visible)
        wait = std::min(wait, cursor_blink_ms - now % cursor_blink_ms);
    if (next_frame > now && next_frame - now < wait) wait = next_frame - now;
    if (d.note_until > now) wait = std::min(wait, d.note_until - now);
    return recording_limit_wait(d.recorder, now, wait);
}

// Once the program has ended: whether the screen shows something the person
// has had no moment to read and did not ask for with a key (tauluri's
// "Bad screen descriptor." on a PNG). The window then waits for a key or a close.
static bool last_words_unread(const display& d, uint64_t now) {
    if (d.m->power_off.load()) return false;
    uint64_t changed = d.m->change_count.load() != d.picture.shown_change ? now : d.change_shown_ms;
    return changed != 0 && now < changed + last_words_ms && changed > d.last_key_ms + key_answer_ms;
}

// True while the loop goes on: until the stop is asked for, then while the
// window holds the program's last words.
static bool keep_looping(display& d, uint64_t now) {
    if (!front.thread.stop_requested.load()) return true;
    if (!d.holding) {
        if (!last_words_unread(d, now)) return false;
        d.holding = true;
        show_note(d, "Press a key to close the window", 0);
    }
    return !d.hold_over && !d.m->power_off.load() && !x_server_lost();
}

// A frame of the machine's screen, unless the window shows it already.
static bool draw_screen(display& d, uint64_t now) {
    take_snapshot(*d.m, d.snapshot);
    if (!draw_frame(d.picture, d.snapshot.screen(), now)) return false;
    offer_screen(d.recorder, d.snapshot.screen(), now);
    d.lively_until = now + lively_span_ms;
    d.next_frame_ms = now + d.frame_ms;
    if (!d.icon_set) {
        // After the renderer, which may make the window anew for OpenGL; and
        // after the first frame, since painting it is no part of that.
        set_icon(d.window);
        d.icon_set = true;
    }
    return true;
}

// While the window shows black, as the PC's screen is at power-on, the first
// program's first screen is waited for, for a moment at most, and drawn as
// soon as it is there. A frame of the screen before it (with no more than the
// cursor on it) would be out of date at once and hold it back by a frame; the
// host's first events (shown, exposed, focused) ask for nothing but a frame,
// and are read after it.
static void show_first_screen(display& d) {
    // Its copy of the machine made while the program starts.
    take_snapshot(*d.m, d.snapshot);
    uint64_t until = display_now_ms() + answer_watch_span_ms;
    for (;;) {
        // The stop and the power-off are looked at every millisecond; the
        // change itself wakes the wait at once.
        if (front.thread.stop_requested.load() || d.m->power_off.load()) return;
        uint64_t now = display_now_ms();
        if (d.m->change_count.load() != d.change_at_start) {
            if (draw_screen(d, now)) d.change_shown_ms = now;
            return;
        }
        if (now >= until) return;
        futex_wait(d.m->change_count, d.change_at_start,
                   static_cast<int64_t>(answer_watch_ms) * 1000000);
    }
}

static void display_loop(display& d) {
    bool events_waiting = true;
    while (keep_looping(d, display_now_ms())) {
        uint64_t now = display_now_ms();
        if (!events_waiting) {
            events_waiting = wait_for_host(d, wait_before_next_look(d, now, d.next_frame_ms));
            now = display_now_ms();
        }
        SDL_Event e;
        if (events_waiting)
            while (SDL_PollEvent(&e)) handle_event(d, e, now);
        sound_beeps(d.sound, *d.m, now);
        report_shot(d, now);
        report_recording(d, now);
        if (d.note_until != 0 && now >= d.note_until) show_note(d, "", 0);
        events_waiting = false;
        uint32_t shown = d.picture.shown_change;
        if (d.shot_requested) {
            seen_picture seen;
            take_snapshot(*d.m, d.snapshot);
            draw_frame(d.picture, d.snapshot.screen(), now, &seen);
            offer_screen(d.recorder, d.snapshot.screen(), now);
            d.shot_requested = false;
            save_shot(d, std::move(seen), now);
            d.next_frame_ms = now + d.frame_ms;
        } else if (frame_due(now, d.next_frame_ms) && frame_wanted(d.picture, *d.m, now)) {
            if (!draw_screen(d, now)) continue;
            // Drawing talks to the server and may have queued events that
            // the connection no longer shows as readable.
            SDL_PumpEvents();
            events_waiting = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        if (d.picture.shown_change != shown) d.change_shown_ms = now;
    }
}

// Remembers the size and full-screen state for the next run when they
// changed; a slow file system is not waited on for long.
static void remember_window(const display& d) {
    window_memory now;
    now.known = true;
    now.width = d.windowed.width;
    now.height = d.windowed.height;
    now.fullscreen = full_now(d);
    if (now.width == d.opened.width && now.height == d.opened.height &&
        now.fullscreen == d.opened_full)
        return;
    run_for_at_most(memory_wait_ms, [now] { write_window_memory(now); });
}

static void display_main() {
    machine* m = front.m;
    display d;
    d.m = m;
    std::string reason;
    if (!open_window(d, &reason)) {
        close_window(d);
        report_start(start_state::failed, reason);
        return;
    }
    start_beeper(d.sound, *m);
    d.change_at_start = m->change_count.load();
    report_start(start_state::open, std::string());
    // While the first program starts: the window black at once.
    clear_picture(d.picture);
    d.x_connection = find_x_connection(d.window);
    if (d.x_connection >= 0) watch_x_server(*m);
    show_first_screen(d);
    display_loop(d);
    if (d.window && !x_server_lost() && !x_window_gone()) remember_window(d);
    // A shot still being written is not waited for long: its thread is left
    // to end with the process.
    shot_outcome outcome;
    if (leave_saver(d.saver, shot_wait_ms, &outcome))
        std::fprintf(stderr, "%s: %s\n", program_name(), outcome.said.c_str());
    if (leave_recorder(d.recorder, display_now_ms(), shot_wait_ms, &outcome))
        std::fprintf(stderr, "%s: %s\n", program_name(), outcome.said.c_str());
    close_window(d);
    front.done.store(true);
}

// ---------------------------------------------------------------- front end

static bool open_window_front_end(machine& m, std::string* reason) {
    if (front.thread.thread.joinable()) return true;
    if (!start_video(reason)) return false;
    front.done.store(false);
    front.m = &m;
    front.start = start_state::pending;
    start_display_thread(front.thread, display_main);
    std::unique_lock<std::mutex> lock(front.start_mutex);
    front.start_signal.wait(lock, [] { return front.start != start_state::pending; });
    if (front.start == start_state::open) return true;
    lock.unlock();
    front.thread.thread.join();
    *reason = front.start_reason;
    return false;
}

static void close_window_front_end() {
    std::thread& thread = front.thread.thread;
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
    if (x_server_lost() || x_window_gone()) {
        // Xlib's lock stays with the thread in its error handler, and the
        // libraries' exit handlers would wait for it for ever (or, with the
        // window gone, fail on it): end here.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    front.thread.stop_requested.store(true);
    wake_display_thread(front.thread);
    // The X server can go away while the thread closes the window; its error
    // handler then never returns, so wait for either.
    while (!front.done.load()) {
        if (x_server_lost()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        usleep(1000);
    }
    thread.join();
}

const front_end window_front_end = {"window", window_can_run, open_window_front_end,
                                    close_window_front_end};
