// Screenshots as indexed-colour PNG files.
#pragma once

#include <string>

#include "render.h"

// Writes the picture with its colour table widened to 8 bits; false on failure.
bool write_png(const screen_image& image, const std::string& path);
