// Pictures written by giflib's encoder, shown by show_picture into the frame
// buffer and by giflib itself: every visible pixel must agree.
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <random>

#include "giflib_memory.h"
#include "viewer_fixture.h"
#include "written_stream.h"

using differential = viewer_test;

struct picture_case {
    int left, top, width, height;
    int color_bits; // 1 to 8: 2 to 256 colours
    bool interlaced;
    bool extensions;
    bool smooth; // long runs and repeats (long strings) instead of noise
};

static int write_to_string(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// The picture's pixels, in rows top to bottom.
static std::vector<uint8_t> paint(const picture_case& c, std::mt19937& random) {
    std::vector<uint8_t> pixels(c.width * c.height);
    int colours = 1 << c.color_bits;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int v = c.smooth ? (x / 7 + y / 5 + (x * y) / 97) : static_cast<int>(random());
            pixels[y * c.width + x] = static_cast<uint8_t>(v % colours);
        }
    return pixels;
}

static std::string encode(const picture_case& c, const std::vector<uint8_t>& pixels,
                          int background) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_to_string, &error);
    EXPECT_NE(gif, nullptr);
    int colours = 1 << c.color_bits;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i)
        map->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                          static_cast<GifByteType>(i * 7)};
    EGifSetGifVersion(gif, c.extensions);
    EXPECT_EQ(EGifPutScreenDesc(gif, c.width, c.height, c.color_bits, background, map), GIF_OK);
    if (c.extensions) {
        const GifByteType control[4] = {0x04, 10, 0, 0};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        EGifPutComment(gif, "differential");
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        const GifByteType loop[3] = {1, 0, 0};
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, c.left, c.top, c.width, c.height, c.interlaced, nullptr),
              GIF_OK);
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (c.interlaced ? 4 : 1); ++pass)
        for (int y = c.interlaced ? first[pass] : 0; y < c.height;
             y += c.interlaced ? step[pass] : 1)
            EGifPutLine(gif, const_cast<GifByteType*>(&pixels[y * c.width]), c.width);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

// giflib's own reading of the first image, in rows top to bottom.
static std::vector<uint8_t> reference(const std::string& bytes) {
    giflib_memory reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    const SavedImage& image = gif->SavedImages[0];
    std::vector<uint8_t> pixels(image.RasterBits,
                                image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    DGifCloseFile(gif, &error);
    return pixels;
}

// The same picture without the clear code that giflib writes first, as other
// encoders leave it out: the image data joined, its first code cut off, and
// cut into sub-blocks again.
static std::string without_leading_clear(const std::string& bytes) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes.at(at)); };
    size_t at = 13;
    if (byte(10) & 0x80) at += 3u << ((byte(10) & 7) + 1);
    while (byte(at) == '!')
        for (at += 2; byte(at++) != 0;) at += byte(at - 1);
    at += 10; // the image separator and descriptor, with no local table
    int min_code_size = byte(at++);
    size_t data_start = at;
    std::string data;
    for (; byte(at) != 0; at += 1 + byte(at)) data += bytes.substr(at + 1, byte(at));
    int width = min_code_size + 1;
    EXPECT_EQ(static_cast<int>(byte(data_start + 1) | (byte(data_start + 2) << 8)) &
                  ((1 << width) - 1),
              1 << min_code_size)
        << "giflib starts with a clear code";
    std::string shifted;
    for (size_t bit = width; bit < 8 * data.size(); bit += 8) {
        unsigned v = static_cast<uint8_t>(data[bit / 8]) >> (bit % 8);
        if (bit / 8 + 1 < data.size())
            v |= static_cast<uint8_t>(data[bit / 8 + 1]) << (8 - bit % 8);
        shifted += static_cast<char>(v & 0xFF);
    }
    return bytes.substr(0, data_start) + sub_blocks(shifted, 255) + bytes.substr(at);
}

// The screen rows that stream rows 0, 1, 2, ... go to.
static std::vector<int> row_order(const picture_case& c) {
    std::vector<int> rows;
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (c.interlaced ? 4 : 1); ++pass)
        for (int y = c.interlaced ? first[pass] : 0; y < c.height;
             y += c.interlaced ? step[pass] : 1)
            rows.push_back(y);
    return rows;
}

// The visible screen that the picture should leave: the background, and the
// image rows drawn until a row change passes row 199. The string being written
// then goes on into the rows that follow in stream order, at offsets that may
// wrap past 65535 onto the screen; the offsets of the next 4096 pixels (the
// longest string) are not compared.
static void expected_screen(const picture_case& c, const std::vector<uint8_t>& image,
                            int background, std::vector<int>& shown, std::vector<bool>& compare) {
    shown.assign(64000, background);
    compare.assign(64000, true);
    std::vector<int> rows = row_order(c);
    size_t n = 0;
    for (; n < rows.size(); ++n) {
        int y = c.top + rows[n];
        for (int x = 0; x < c.width && c.left + x < 320; ++x)
            shown[y * 320 + c.left + x] = image[rows[n] * c.width + x];
        if (n + 1 < rows.size() && c.top + rows[n + 1] > 199) break;
    }
    int spill = 4096;
    for (size_t k = n + 1; k < rows.size() && spill > 0; ++k)
        for (int x = 0; x < c.width && spill > 0; ++x, --spill) {
            int offset = ((c.top + rows[k]) * 320 + c.left + x) & 0xFFFF;
            if (c.left + x < 320 && offset < 64000) compare[offset] = false;
        }
}

TEST_F(differential, giflib_pictures_decode_to_the_same_pixels) {
    std::mt19937 random(20020101);
    std::vector<picture_case> cases = {
        {0, 0, 320, 200, 8, false, false, false},
        {0, 0, 320, 200, 8, true, true, false},
        {0, 0, 320, 200, 1, true, false, true},
        {0, 0, 400, 260, 4, false, true, true},
        {0, 0, 400, 260, 6, true, false, false},
        {0, 0, 1, 1, 1, false, false, false},
        // More pixels before the bottom than the decoder keeps as the
        // strings' source: older strings come back through the table.
        {0, 0, 1400, 220, 8, false, false, true},
        {0, 0, 1100, 230, 8, true, false, false},
    };
    for (int i = 0; i < 60; ++i) {
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        picture_case c;
        c.left = pick(0, 3) == 0 ? pick(0, 60) : 0;
        c.top = pick(0, 3) == 0 ? pick(0, 40) : 0;
        c.width = pick(1, 400);
        c.height = pick(1, 260);
        c.color_bits = pick(1, 8);
        c.interlaced = pick(0, 1);
        c.extensions = pick(0, 1);
        c.smooth = pick(0, 1);
        cases.push_back(c);
    }
    for (const picture_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " at " << c.left << "," << c.top << ", "
                     << (1 << c.color_bits) << " colours" << (c.interlaced ? ", interlaced" : "")
                     << (c.extensions ? ", extensions" : "") << (c.smooth ? ", smooth" : ""));
        std::vector<uint8_t> image = paint(c, random);
        int background = static_cast<int>(random() % (1u << c.color_bits));
        std::string written = encode(c, image, background);
        std::vector<int> expected;
        std::vector<bool> compare;
        expected_screen(c, image, background, expected, compare);
        for (const std::string& bytes : {written, without_leading_clear(written)}) {
            SCOPED_TRACE(&bytes == &written ? "as written" : "without its first clear code");
            ASSERT_EQ(reference(bytes), image) << "giflib reads back what it wrote";
            show_picture(write_picture(bytes));
            int differ = 0, first = -1;
            for (int offset = 0; offset < 64000; ++offset)
                if (compare[offset] && m->frame_buffer[offset] != expected[offset]) {
                    if (first < 0) first = offset;
                    ++differ;
                }
            EXPECT_EQ(differ, 0) << "first at " << first % 320 << "," << first / 320;
            close_all_files();
        }
    }
}

// A file from Go's image/gif encoder, which starts its data with a root code:
// the screen must show what giflib reads, on the background around it.
TEST_F(differential, a_go_encoded_file_without_a_leading_clear_code_shows_what_giflib_reads) {
    const std::string path = "/usr/share/go-1.19/src/image/testdata/triangle-001.gif";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << path << " is not installed (golang-1.19-src)";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> image = reference(bytes);
    ASSERT_EQ(image.size(), 256u * 128u);
    show_picture(path);
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int want = x < 256 && y < 128 ? image[y * 256 + x] : static_cast<uint8_t>(bytes[11]);
            differ += pixel(x, y) != want;
        }
    EXPECT_EQ(differ, 0);
}

// An encoder that never clears: the table fills at the start, one entry is
// used on and on, and entries not used since they were made come last, long
// after the pixels they were decoded from have left the ones the decoder
// keeps as the strings' source. The screen must show what giflib reads.
TEST_F(differential, strings_decoded_long_before_show_what_giflib_reads) {
    std::vector<int> values = {256};
    // Roots 0, 1, 2, ...: entry 258 + j is j followed by j + 1, up to 4094.
    for (int j = 0; j < 3838; ++j) values.push_back(j % 256);
    // 209700 pixels of entry 258, then entries 300 to 399 once each at
    // columns 138 to 337 of row 194, then on past the bottom.
    for (int k = 0; k < 104850; ++k) values.push_back(258);
    for (int e = 300; e < 400; ++e) values.push_back(e);
    for (int k = 0; k < 5000; ++k) values.push_back(258);
    values.push_back(257);
    test_gif g;
    g.table_bits = 7;
    g.min_code_size = 8;
    g.width = 1100, g.height = 203;
    g.screen_width = 1100, g.screen_height = 203;
    g.codes = with_widths(8, values);
    std::string bytes = pack(g);
    std::vector<uint8_t> image = reference(bytes);
    ASSERT_EQ(image.size(), 1100u * 203u);
    ASSERT_EQ(image[194 * 1100 + 138], 300 - 258) << "entry 300 where it is meant to be";
    decode(bytes);
    int differ = 0, first = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (pixel(x, y) != image[y * 1100 + x]) {
                if (first < 0) first = y * 320 + x;
                ++differ;
            }
    EXPECT_EQ(differ, 0) << "first at " << first % 320 << "," << first / 320;
}

// Streams written from random descriptions (every code size, clear codes
// anywhere, codes past the table, runs that fill it, cuts at any byte,
// geometry past the screen), decoded one after the other in this process:
// the viewer must leave what the plain reference decoder leaves.
TEST_F(differential, written_streams_of_every_code_size_show_what_the_reference_shows) {
    std::mt19937 random(20240229);
    int cases = 0;
    for (int size = 0; size <= 13; ++size)
        for (int i = 0; i < 120; ++i) {
            std::string choices(1, static_cast<char>(size));
            size_t length =
                std::uniform_int_distribution<size_t>(8, i % 10 == 0 ? 6000 : 600)(random);
            for (size_t k = 1; k < length; ++k) choices += static_cast<char>(random() & 0xFF);
            description d{choices};
            std::string bytes = written_stream(d);
            std::string difference = against_reference(bytes);
            ASSERT_EQ(difference, "") << "code size " << size << ", case " << i;
            ++cases;
        }
    EXPECT_EQ(cases, 14 * 120);
}
