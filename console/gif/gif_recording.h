// A recording of the PC's screen as an animated GIF: every screen handed in
// with its time, each frame shown until the next one's time, on one 640 x 480
// picture (4:3) whatever the mode, so that a switch between the text mode,
// 13h and 12h stays in one animation.
//
// Use: open_recording (or leave file null to keep the bytes in memory), then
// record_screen for every screen as it changes, then end_recording and
// close_recording. A screen is written once the next one comes, as then its
// delay is known.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render.h"

// The picture of every frame: 12h as it is, 13h doubled across and 2.4 times
// down, the text mode's cells eight dots wide (the ninth dot, which only
// repeats a box-drawing glyph's eighth, left out) and 1.2 times down.
constexpr int recording_width = 640;
constexpr int recording_height = 480;
// A frame's delay is 16 bits of hundredths of a second; a longer still is
// written as more frames.
constexpr uint32_t longest_delay_hundredths = 65535;

struct gif_recording {
    std::FILE* file = nullptr; // where the bytes go; null: they stay in bytes
    std::string path;          // a regular file's, to remove it when it cannot be finished
    std::string bytes;         // written but not yet in the file
    int error = 0;             // errno of the first write that failed; 0: none
    bool header_written = false;
    uint64_t frames = 0;           // frames written so far
    uint64_t first_at = 0;         // the first screen's time, hundredths
    uint32_t global_colors[256]{}; // the header's colour table, 0xRRGGBB
    // What the GIF shows after the frames written so far: after each frame
    // every pixel shows its colour in that frame's screen, so the screen and
    // its colour table (0xRRGGBB) say it.
    bool shown_any = false;
    std::vector<uint8_t> shown_pixels;
    uint32_t shown_colors[256]{};
    // The screen waiting for its delay: the picture's colour indices and the
    // colour table they index.
    bool pending = false;
    uint64_t pending_at = 0; // hundredths
    std::vector<uint8_t> pending_pixels;
    uint32_t pending_colors[256]{};
    std::vector<uint8_t> incoming; // the next screen, laid out on the picture
    std::string frame_a, frame_b;  // a frame's two candidates
};

// Creates (or truncates) the file at path; false with errno set.
bool open_recording(gif_recording& r, const std::string& path);
// The screen as the PC holds it (render_screen) from at_hundredths on, a
// time that never goes back. A screen that shows the same colours as the one
// before is no new frame; two at the same time are one, the later.
void record_screen(gif_recording& r, const screen_image& screen, uint64_t at_hundredths);
// Writes the last screen, shown until at_hundredths, and the trailer (a GIF
// without a screen gets one black frame).
void end_recording(gif_recording& r, uint64_t at_hundredths);
// Writes what is left and closes the file; false with errno set when any
// write failed, and then the file is removed (a regular file only).
bool close_recording(gif_recording& r);

// Closes the file and removes it (a regular file only): nothing worth keeping.
void abandon_recording(gif_recording& r);

// The screen's colour indices laid out on the 640 x 480 picture as above.
void lay_out_screen(const screen_image& screen, uint8_t* picture);
