// The terminal's 256-colour palette against xterm's published formula
// (256colres.pl): cube entry 16 + 36 r + 6 g + b has the components
// r, g, b in 0 to 5 as 0 for 0 and 55 + 40 n otherwise; grey 232 + n is
// 8 + 10 n in each component.
#include <gtest/gtest.h>

#include "terminal_screen.h"

namespace {

uint32_t xterm_color(int i) {
    if (i >= 232) {
        uint32_t v = static_cast<uint32_t>(8 + 10 * (i - 232));
        return v << 16 | v << 8 | v;
    }
    auto level = [](int n) { return static_cast<uint32_t>(n == 0 ? 0 : 55 + 40 * n); };
    int n = i - 16;
    return level(n / 36) << 16 | level(n / 6 % 6) << 8 | level(n % 6);
}

TEST(terminal_colors, each_entry_of_the_cube_and_the_greys_is_xterms_and_shows_as_itself) {
    for (int i = 16; i < 256; ++i) {
        SCOPED_TRACE(i);
        uint32_t c = xterm_color(i);
        EXPECT_EQ(nearest_256(c), i);
        EXPECT_EQ(shown_color(c, color_depth::indexed_256), c);
    }
}

} // namespace
