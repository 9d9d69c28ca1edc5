// The 4:3 rule every front end that draws a picture keeps: the window's
// opening size and the picture's place and factors in a window or a page, as
// plain arithmetic (no SDL), so that the rules can be tested without a display.
#pragma once

// Every mode is shown as a 4:3 picture, as a VGA monitor shows it; the window
// opens at a whole multiple of this size and is never made smaller.
constexpr int window_unit_width = 640;
constexpr int window_unit_height = 480;

struct window_size {
    int width;
    int height;
};

// The largest whole multiple of 640 x 480 within 90 % of the usable desktop in
// both directions; at least 1x, but never larger than the desktop itself.
window_size initial_window_size(int usable_width, int usable_height);

// Where and how a source picture of source_width x source_height is drawn into
// a drawable of drawable_width x drawable_height pixels.
struct picture_layout {
    int x, y, width, height; // the picture on the drawable; black around it
    // The source is first enlarged by these whole factors (nearest neighbour);
    // when that is not exactly the picture's size it is then smoothed to fit.
    int scale_x, scale_y;
    bool exact; // scale_x * source_width == width and scale_y * source_height == height
};

// sharp: whole factors whenever the drawable allows an (almost exactly) 4:3
// picture at whole factors near the largest 4:3 fit, else the largest 4:3
// rectangle, reached by whole factors and the least smoothing. smooth: the
// largest 4:3 rectangle, the source smoothed to it (factors 1).
picture_layout layout_picture(int drawable_width, int drawable_height, int source_width,
                              int source_height, bool smooth);
