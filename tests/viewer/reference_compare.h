// The viewer's result after a picture against the reference decoder's: the
// message, the whole frame buffer, the colour registers and where decoding
// stopped.
#pragma once

#include <sstream>
#include <string>

#include "lzw_decoder.h"
#include "machine.h"
#include "reference_decoder.h"

// The reference's starting point: the screen and registers as they are now.
inline void reference_start(const machine& m, reference_outcome& r) {
    std::copy(std::begin(m.frame_buffer), std::end(m.frame_buffer), r.screen);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c) r.dac[k][c] = m.dac[k][c];
}

// "" when the viewer's run, which ended with message, left what the
// reference did; else the first difference.
inline std::string difference_from(const reference_outcome& r, const std::string& message,
                                   const machine& m) {
    std::ostringstream d;
    if (message != r.message) {
        d << "message \"" << message << "\", the reference's \"" << r.message << "\"";
        return d.str();
    }
    // A format message: the program writes it as text and ends.
    if (!message.empty() && message != "Illegal function call") return "";
    int differ = 0, first = -1;
    for (int offset = 0; offset < 65536; ++offset)
        if (m.frame_buffer[offset] != r.screen[offset] && differ++ == 0) first = offset;
    if (differ > 0) {
        d << differ << " frame buffer bytes differ, the first at offset " << first << " (x "
          << first % 320 << ", y " << first / 320 << "): " << int(m.frame_buffer[first])
          << ", the reference's " << int(r.screen[first]);
        return d.str();
    }
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c)
            if (m.dac[k][c] != r.dac[k][c]) {
                d << "colour register " << k << "." << c << ": " << int(m.dac[k][c])
                  << ", the reference's " << int(r.dac[k][c]);
                return d.str();
            }
    if (!message.empty()) return "";
    struct {
        const char* name;
        int viewer, reference;
        bool decoder; // the decoder's own state, set only once it reads codes
    } state[] = {{"pixel_x", pixel_x, r.pixel_x, false},
                 {"pixel_y", pixel_y, r.pixel_y, false},
                 {"past_bottom", past_bottom, r.past_bottom, false},
                 {"next_free_code", next_free_code, r.next_free_code, true},
                 {"code_width", code_width, r.code_width, true},
                 {"previous_code", previous_code, r.previous_code, true},
                 // As a pixel: above code size 8 the rules keep the root's
                 // whole code, of which only the low 8 bits are drawn.
                 {"first_pixel", first_pixel & 0xFF, r.first_pixel & 0xFF, true}};
    for (auto& s : state)
        if (s.viewer != s.reference && (r.read_codes || !s.decoder)) {
            d << "stopped with " << s.name << " " << s.viewer << ", the reference's "
              << s.reference;
            return d.str();
        }
    return "";
}
