// The window front end: a display thread in the first program shows the
// machine in an SDL window, turns host keys into machine keys, sounds the
// beeps, and closing the window switches the machine off. The programs stay
// single-threaded; this thread only reads the screen and writes the key buffer.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "window.h"
#include "palette.h"
#include "render.h"
#include "window_keys.h"

// ---------------------------------------------------------------- constants

// Every mode is shown as a 4:3 picture, as a VGA monitor shows it.
constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
constexpr int window_unit_width = 320; // the window opens at a multiple of 320 x 240
constexpr int window_unit_height = 240;
constexpr int largest_window_multiple = 3;

constexpr unsigned gl_renderer = 0x1F01; // glGetString's GL_RENDERER
constexpr int assumed_refresh_hz = 60;   // when the display does not say
// After a key, the screen is watched this often for the program's answer, so
// that it shows in the next frame rather than one frame later.
constexpr uint32_t answer_watch_ms = 1;
constexpr uint32_t answer_watch_span_ms = 40;
// A quiet screen changes only after a key or a PC clock tick, so between keys
// it is looked at just after each tick; for a while after a change, every frame.
constexpr int64_t tick_look_margin_ns = 3000000;
constexpr uint64_t lively_span_ms = 100;

// The text-mode cursor: an underline on lines 13 and 14 of the 16, blinking
// every 8 frames of the VGA's 70 Hz.
constexpr int cursor_top_line = 13;
constexpr int cursor_bottom_line = 14;
constexpr uint64_t cursor_blink_ms = 114;

// The beep: the BIOS bell's square tone (timer divisor 1331) for a quarter second.
constexpr int audio_rate = 22050;
constexpr int beep_hz = static_cast<int>(pit_hz / 1331);
constexpr int beep_samples = audio_rate / 4;
constexpr int16_t beep_level = 6000;
constexpr uint32_t beeps_queued_at_most = 2;
// An idle audio device still runs its thread; it is closed after this much quiet.
constexpr uint64_t audio_linger_ms = 1000;

// ---------------------------------------------------------------- state

static std::thread display_thread;
static std::atomic<bool> stop_requested{false};
static int stop_event = -1; // an eventfd that wakes the thread for the stop
// The X server connection, watched directly so that a wait costs one poll;
// -1 where the window is not on X and SDL waits.
static int x_connection = -1;
static machine* shown = nullptr;
// The X server went away: the thread sleeps in Xlib's error handler for good.
static std::atomic<bool> display_lost{false};
static std::atomic<bool> display_done{false}; // the display thread has closed the window

// Start-up handshake: the display thread opens the window and tells the opener.
static std::mutex start_mutex;
static std::condition_variable start_signal;
enum class start_state { pending, open, failed };
static start_state start = start_state::pending;
static std::string start_reason;

static SDL_Window* window = nullptr;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;
static int texture_width = 0; // 0: no texture yet
static int texture_height = 0;
static screen_image image;
static uint64_t frame_ms = 1000 / assumed_refresh_hz;

// What the window shows now, to tell when it is out of date.
static bool redraw_needed = true;
static uint32_t shown_change = 0;
static bool shown_cursor = false; // the underline is on the picture
static int shown_cursor_row = 0;
static int shown_cursor_column = 0;

// A key press whose key went in; the text input that the same press brings is dropped.
static bool press_taken = false;
static uint64_t watch_answer_until = 0;
static uint64_t lively_until = 0;

static SDL_AudioDeviceID audio_device = 0;
static bool audio_unavailable = false;
static uint64_t audio_quiet_since = 0; // 0: playing, or no device
static uint32_t heard_beeps = 0;
static int16_t beep_tone[beep_samples];

// ---------------------------------------------------------------- picture

// The largest 4:3 rectangle in the drawable, centred; the rest stays black.
static SDL_Rect picture_rect(int width, int height) {
    SDL_Rect r;
    if (static_cast<int64_t>(width) * aspect_height > static_cast<int64_t>(height) * aspect_width) {
        r.h = height;
        r.w = height * aspect_width / aspect_height;
    } else {
        r.w = width;
        r.h = width * aspect_height / aspect_width;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

static bool cursor_wanted(const machine& m, uint64_t now) {
    return m.mode == video_mode::text && m.cursor_visible && m.cursor_row >= 1 &&
           m.cursor_row <= text_rows && m.cursor_column >= 1 && m.cursor_column <= text_columns &&
           (now / cursor_blink_ms) % 2 == 0;
}

static bool frame_wanted(const machine& m, uint64_t now) {
    if (redraw_needed || m.change_count.load(std::memory_order_acquire) != shown_change)
        return true;
    bool cursor = cursor_wanted(m, now);
    if (cursor != shown_cursor) return true;
    return cursor && (m.cursor_row != shown_cursor_row || m.cursor_column != shown_cursor_column);
}

static void draw_cursor(const machine& m) {
    int row = m.cursor_row - 1, column = m.cursor_column - 1;
    uint8_t ink = m.text_cells[row][column][1] & 15;
    for (int line = cursor_top_line; line <= cursor_bottom_line; ++line) {
        uint8_t* out =
            &image.pixels[(row * text_cell_height + line) * image.width + column * text_cell_width];
        for (int x = 0; x < text_cell_width; ++x) out[x] = ink;
    }
}

// False when the texture cannot be made; the frame is then skipped.
static bool fit_texture() {
    if (texture && texture_width == image.width && texture_height == image.height) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                image.width, image.height);
    texture_width = texture ? image.width : 0;
    texture_height = texture ? image.height : 0;
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture != nullptr;
}

static void draw_frame(const machine& m, uint64_t now) {
    // Read the counter first: a change made while the screen is copied moves it again.
    uint32_t change = m.change_count.load(std::memory_order_acquire);
    render_screen(m, image);
    bool cursor = cursor_wanted(m, now);
    if (cursor) draw_cursor(m);
    if (!fit_texture()) return;

    uint32_t colors[dac_entries];
    for (int i = 0; i < dac_entries; ++i)
        colors[i] = widen_component(image.palette[i][0]) << 16 |
                    widen_component(image.palette[i][1]) << 8 |
                    widen_component(image.palette[i][2]);
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < image.height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* in = &image.pixels[static_cast<size_t>(y) * image.width];
        for (int x = 0; x < image.width; ++x) out[x] = colors[in[x]];
    }
    SDL_UnlockTexture(texture);

    int width, height;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
    SDL_Rect target = picture_rect(width, height);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);

    redraw_needed = false;
    shown_change = change;
    shown_cursor = cursor;
    shown_cursor_row = m.cursor_row;
    shown_cursor_column = m.cursor_column;
}

// ---------------------------------------------------------------- beep

static void make_beep_tone() {
    int half_wave = audio_rate / beep_hz / 2;
    for (int i = 0; i < beep_samples; ++i)
        beep_tone[i] = (i / half_wave) % 2 ? -beep_level : beep_level;
}

static void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card on standard error; here that only means a
// silent beep. The library stays loaded with the handler set.
static void quiet_alsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    using error_handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler =
        reinterpret_cast<int (*)(error_handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(ignore_alsa_error);
}

// No sound device is no error: the beep is then silent.
static bool open_audio() {
    if (audio_device) return true;
    if (audio_unavailable) return false;
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_unavailable = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = audio_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!audio_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_unavailable = true;
        return false;
    }
    SDL_PauseAudioDevice(audio_device, 0);
    return true;
}

static void close_audio() {
    if (!audio_device) return;
    SDL_CloseAudioDevice(audio_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_device = 0;
    audio_quiet_since = 0;
}

static void sound_beeps(const machine& m, uint64_t now) {
    uint32_t beeps = m.beep_count.load();
    if (beeps != heard_beeps) {
        heard_beeps = beeps;
        if (open_audio() &&
            SDL_GetQueuedAudioSize(audio_device) < beeps_queued_at_most * sizeof beep_tone)
            SDL_QueueAudio(audio_device, beep_tone, sizeof beep_tone);
    }
    if (!audio_device) return;
    if (SDL_GetQueuedAudioSize(audio_device) > 0) {
        audio_quiet_since = 0;
    } else if (audio_quiet_since == 0) {
        audio_quiet_since = now;
    } else if (now - audio_quiet_since > audio_linger_ms) {
        close_audio();
    }
}

// ---------------------------------------------------------------- events

static void push_keys(machine& m, const key_entry* keys, int count, uint64_t now) {
    for (int i = 0; i < count; ++i) push_key(m, keys[i]);
    if (count > 0) watch_answer_until = now + answer_watch_span_ms;
}

static void toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_needed = true;
}

static void handle_event(machine& m, const SDL_Event& e, uint64_t now) {
    key_entry keys[most_text_keys];
    switch (e.type) {
    case SDL_QUIT:
        // Closing the window switches the machine off; every program ends.
        switch_off(m);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) forget_alt_code();
        redraw_needed = true;
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = e.key.keysym;
        bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
        if (enter && (key.mod & KMOD_ALT)) {
            if (!e.key.repeat) toggle_fullscreen();
            press_taken = true;
            break;
        }
        press_outcome outcome = map_key_press(key, &keys[0]);
        press_taken = outcome != press_outcome::text_follows;
        if (outcome == press_outcome::key) push_keys(m, keys, 1, now);
        break;
    }
    case SDL_KEYUP:
        press_taken = false;
        if (map_key_release(e.key.keysym, &keys[0])) push_keys(m, keys, 1, now);
        break;
    case SDL_TEXTINPUT:
        if (press_taken) break;
        push_keys(m, keys, map_text(e.text.text, keys, most_text_keys), now);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- thread

static bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The displays a window can open on, unless SDL_VIDEODRIVER says otherwise:
// never SDL's offscreen or dummy ones, where the programs would run unseen.
static bool choose_video_drivers(std::string* reason) {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return true;
    std::string drivers;
    if (variable_set("DISPLAY")) drivers = "x11";
    if (variable_set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
        *reason = "no display to open the window on (DISPLAY is not set)";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

static std::string display_error() {
    std::string display = variable_set("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty() && variable_set("WAYLAND_DISPLAY"))
        display = std::getenv("WAYLAND_DISPLAY");
    std::string on = display.empty() ? "" : " on display " + display;
    return "cannot open the window" + on + " (" + SDL_GetError() + ")";
}

// The window opens at the largest multiple of 320 x 240 that the desktop holds.
static void window_size(int* width, int* height) {
    int multiple = largest_window_multiple;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (multiple > 1 && (window_unit_width * multiple > usable.w ||
                                window_unit_height * multiple > usable.h))
            --multiple;
    *width = window_unit_width * multiple;
    *height = window_unit_height * multiple;
}

// An OpenGL that draws on the processor (as under a virtual X server) costs
// far more than SDL's own software renderer for a picture this small.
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

static bool open_window(std::string* reason) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the program's own handlers power off
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The software renderer's window surface, without a GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!choose_video_drivers(reason)) return false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *reason = display_error();
        return false;
    }
    int width, height;
    window_size(&width, &height);
    window = SDL_CreateWindow("Kolikkari", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        *reason = display_error();
        return false;
    }
    SDL_SetWindowMinimumSize(window, window_unit_width, window_unit_height);
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && drawn_by_processor(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        *reason = display_error();
        return false;
    }
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        frame_ms = 1000 / mode.refresh_rate;
    return true;
}

static void close_window() {
    close_audio();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texture_width = texture_height = 0;
    SDL_Quit();
}

static void report_start(start_state state, const std::string& reason) {
    std::lock_guard<std::mutex> lock(start_mutex);
    start = state;
    start_reason = reason;
    start_signal.notify_all();
}

// When the X server goes away, Xlib would end the process from this thread.
// Instead the machine is switched off, as if the window had been closed, and
// the program's thread ends the process.
static int x_server_gone(Display*) {
    display_lost.store(true);
    switch_off(*shown);
    for (;;) pause();
}

static void watch_x_server() {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using handler = int (*)(Display*);
    auto set_handler = reinterpret_cast<handler (*)(handler)>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler) set_handler(x_server_gone);
}

static int find_x_connection() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}

// Sleeps until host events come, the stop is asked for, or timeout_ms pass.
// False when no events came.
static bool wait_for_host(uint64_t timeout_ms) {
    int timeout = static_cast<int>(timeout_ms);
    if (x_connection < 0) return SDL_WaitEventTimeout(nullptr, timeout) == 1;
    pollfd watched[2] = {{x_connection, POLLIN, 0}, {stop_event, POLLIN, 0}};
    // A broken connection counts too: reading it runs Xlib's error handler.
    return poll(watched, 2, timeout) > 0 && watched[0].revents != 0;
}

// Milliseconds until the screen is looked at again.
static uint64_t wait_before_look(const machine& m, uint64_t now, uint64_t next_frame) {
    if (now < watch_answer_until) return answer_watch_ms;
    uint64_t wait = frame_ms;
    if (now >= lively_until)
        wait = (nanoseconds_to_next_tick() + tick_look_margin_ns) / 1000000 + 1;
    if (m.mode == video_mode::text && m.cursor_visible)
        wait = std::min(wait, cursor_blink_ms - now % cursor_blink_ms);
    if (next_frame > now && next_frame - now < wait) wait = next_frame - now;
    return wait;
}

static void display_loop(machine& m) {
    uint64_t next_frame = 0;
    bool events_waiting = true;
    while (!stop_requested.load()) {
        uint64_t now = SDL_GetTicks64();
        if (!events_waiting) {
            events_waiting = wait_for_host(wait_before_look(m, now, next_frame));
            now = SDL_GetTicks64();
        }
        SDL_Event e;
        if (events_waiting)
            while (SDL_PollEvent(&e)) handle_event(m, e, now);
        sound_beeps(m, now);
        events_waiting = false;
        if (now >= next_frame && frame_wanted(m, now)) {
            lively_until = now + lively_span_ms;
            draw_frame(m, now);
            next_frame = now + frame_ms;
            // Drawing talks to the server and may have queued events that
            // the connection no longer shows as readable.
            SDL_PumpEvents();
            events_waiting = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }
}

static void display_main(machine* m) {
    // Signals go to the program's thread, whose handlers power off.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string reason;
    if (!open_window(&reason)) {
        close_window();
        report_start(start_state::failed, reason);
        return;
    }
    make_beep_tone();
    heard_beeps = m->beep_count.load();
    report_start(start_state::open, std::string());
    x_connection = find_x_connection();
    if (x_connection >= 0) watch_x_server();
    display_loop(*m);
    close_window();
    display_done.store(true);
}

// ---------------------------------------------------------------- front end

bool open_window_front_end(machine& m, std::string* reason) {
    if (display_thread.joinable()) return true;
    shown = &m;
    stop_requested.store(false);
    display_done.store(false);
    if (stop_event < 0) stop_event = eventfd(0, EFD_CLOEXEC);
    start = start_state::pending;
    display_thread = std::thread(display_main, &m);
    std::unique_lock<std::mutex> lock(start_mutex);
    start_signal.wait(lock, [] { return start != start_state::pending; });
    if (start == start_state::open) return true;
    lock.unlock();
    display_thread.join();
    *reason = start_reason;
    return false;
}

void close_window_front_end() {
    if (!display_thread.joinable() || display_thread.get_id() == std::this_thread::get_id()) return;
    if (display_lost.load()) {
        // Xlib's lock stays with the thread in its error handler, and the
        // libraries' exit handlers would wait for it for ever: end here.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    stop_requested.store(true);
    uint64_t one = 1;
    ssize_t written = write(stop_event, &one, sizeof one);
    (void)written; // without it the thread still stops within a frame
    // The X server can go away while the thread closes the window; its error
    // handler then never returns, so wait for either.
    while (!display_done.load()) {
        if (display_lost.load()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        usleep(1000);
    }
    display_thread.join();
}
