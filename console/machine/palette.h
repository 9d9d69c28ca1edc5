// The default colour tables that a mode switch loads.
#pragma once

#include "machine.h"

// The 16 standard colours, 6-bit red, green, blue.
extern const uint8_t (&standard_colors)[standard_color_count][3];

// Loads the colour table that a switch to mode m leaves.
void load_default_palette(machine& m, video_mode mode);

// A 6-bit component widened to 8 bits: 0 is none, 63 full intensity.
inline uint8_t widen_component(uint8_t c) {
    return static_cast<uint8_t>(c << 2 | c >> 4);
}

// Entry index of a colour table (the machine's, or a rendered screen's) as
// 0xRRGGBB.
inline uint32_t rgb_of_dac(const uint8_t (&dac)[dac_entries][3], int index) {
    const uint8_t* c = dac[index];
    return static_cast<uint32_t>(widen_component(c[0])) << 16 |
           static_cast<uint32_t>(widen_component(c[1])) << 8 | widen_component(c[2]);
}
