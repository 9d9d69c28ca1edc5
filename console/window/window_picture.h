// The picture: the machine's screen rendered, scaled into the window (whole
// factors where it can, letterboxed to 4:3) and presented.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "picture_layout.h"
#include "render.h"
#include "window_note.h"
#include "picture_scaler.h"

// The hardware cursor as read once from the machine: the program's thread
// writes those fields at any time.
struct cursor_look {
    bool on = false; // the underline is drawn
    int row = 0;     // 1-based, inside the text grid when on
    int column = 0;
};

// A screenshot as the window showed it: the 4:3 picture, three bytes a pixel.
struct seen_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Owned by the display thread alone. The window and the renderer belong to
// the thread that opened them; everything else here is what the window shows
// now, kept to tell when it is out of date and which rows changed.
struct window_picture {
    SDL_Window* window = nullptr;
    // Null when the pixels go straight into the window's surface: on a
    // processor, SDL's renderer would copy the whole picture every frame.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr; // with a renderer: the picture at its shown size
    SDL_Surface* surface = nullptr; // without: the window's surface last drawn on
    int target_width = 0;           // the texture's or the surface's size; 0: none yet
    int target_height = 0;
    bool smooth = false;     // KOLIKKARI_SCALE=smooth
    bool full_upload = true; // the target does not hold the shown image
    screen_image image;      // the screen as last shown, cursor included
    screen_image next;       // the screen being rendered
    picture_layout layout{};
    picture_scaler scaler;
    std::vector<uint32_t> band; // picture rows on their way out
    bool redraw_needed = true;
    uint32_t shown_change = 0;
    cursor_look shown_cursor;
    std::string note;        // drawn over the picture while not empty
    picture_note note_shown; // as the target holds it
};

// The text-mode cursor as it shows at now_ms (blinking), where text_mode says the
// screen is the text grid: m's own mode is read only where m is a snapshot.
cursor_look look_at_cursor(const machine& m, bool text_mode, uint64_t now_ms);
bool frame_wanted(window_picture& p, const machine& m, uint64_t now_ms);
// Draws and presents a frame of m, a snapshot of the machine (screen_snapshot), unless the screen
// shows what the window does already; with seen, also reads the picture back as shown (without the
// note). True when it drew.
bool draw_frame(window_picture& p, const machine& m, uint64_t now_ms, seen_picture* seen = nullptr);
// The window black, as the PC's screen is at power-on, without rendering the
// screen: the surface is made and written once (its pages touched) before the
// first frame needs it (which fails as it would when it cannot be made).
void clear_picture(window_picture& p);
void close_picture(window_picture& p);

// The text-mode cursor blinks every 8 frames of the VGA's 70 Hz.
constexpr uint64_t cursor_blink_ms = 114;
