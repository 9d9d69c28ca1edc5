// Screenshots as PNG files: the screen as the PC holds it (indexed colour) and
// as the window shows it (RGB); and the desktop icons (RGBA).
#pragma once

#include <cstdint>
#include <string>

#include "render.h"

// Writes the picture with its colour table widened to 8 bits; false on failure.
bool write_png(const screen_image& image, const std::string& path);
// Writes width x height pixels of three bytes (red, green, blue), row by row; false on failure.
bool write_rgb_png(int width, int height, const uint8_t* rgb, const std::string& path);
// Writes width x height pixels of four bytes (red, green, blue, straight alpha); false on failure.
bool write_rgba_png(int width, int height, const uint8_t* rgba, const std::string& path);
