// The code page against the system's own IBM437 conversion (iconv), for every
// byte it has a character for: 20h to FFh but 7Fh. Below 20h and at 7Fh the
// conversion gives control characters where the VGA shows pictures.
#include <gtest/gtest.h>

#include <iconv.h>

#include "code_page.h"

namespace {

// The character iconv makes of byte b in IBM437, or -1.
long system_ibm437(uint8_t b) {
    iconv_t from = iconv_open("UTF-32LE", "IBM437");
    if (from == reinterpret_cast<iconv_t>(-1)) return -1;
    char in = static_cast<char>(b);
    unsigned char out[8];
    char *source = &in, *target = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    long c = -1;
    if (iconv(from, &source, &in_left, &target, &out_left) != static_cast<size_t>(-1) &&
        sizeof out - out_left == 4)
        c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<long>(out[3]) << 24;
    iconv_close(from);
    return c;
}

TEST(code_page, each_byte_shows_the_character_the_systems_ibm437_gives_and_back) {
    ASSERT_EQ(system_ibm437(0x84), 0xE4) << "no IBM437 conversion in this system";
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        SCOPED_TRACE(b);
        long c = system_ibm437(static_cast<uint8_t>(b));
        EXPECT_EQ(static_cast<long>(cp437_to_unicode(static_cast<uint8_t>(b))), c);
        EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(c)), b);
    }
}

TEST(code_page, the_pictures_below_20h_and_at_7fh_are_no_plain_characters) {
    // The VGA's pictures: the smiling faces, the house at 7Fh.
    EXPECT_EQ(cp437_to_unicode(0x01), U'\u263A');
    EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
    EXPECT_EQ(cp437_to_unicode(0x00), U' ') << "00h shows nothing";
    for (int b = 1; b < 0x20; ++b) EXPECT_GE(cp437_to_unicode(static_cast<uint8_t>(b)), 0xA0u) << b;
}

} // namespace
