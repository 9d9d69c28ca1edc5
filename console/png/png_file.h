// Screenshots as PNG files: the screen as the PC holds it (indexed colour) and
// as the window shows it (RGB); and the desktop icons (RGBA).
#pragma once

#include <cstdint>
#include <string>

#include "render.h"

// Each writer: false on failure, with errno saying why and no file left; libpng
// prints nothing.

// Writes the picture with its colour table widened to 8 bits.
bool write_png(const screen_image& image, const std::string& path);
// Writes width x height pixels of three bytes (red, green, blue), row by row.
bool write_rgb_png(int width, int height, const uint8_t* rgb, const std::string& path);
// Writes width x height pixels of four bytes (red, green, blue, straight alpha).
bool write_rgba_png(int width, int height, const uint8_t* rgba, const std::string& path);
