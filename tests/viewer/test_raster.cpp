// The raster writer: where decoded pixels land, row by row or pass by pass.
#include <map>

#include "viewer_fixture.h"

using raster = viewer_test;

// Rows from first to last, both included, step apart.
static std::vector<int> every(int first, int last, int step) {
    std::vector<int> rows;
    for (int r = first; r <= last; r += step) rows.push_back(r);
    return rows;
}
static std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An image of two columns at (0, top) whose n-th row in the stream holds the
// value n: the screen then tells which stream row landed where.
static test_gif numbered_rows(int top, int height, bool interlaced) {
    std::vector<int> values;
    for (int n = 0; n < height; ++n) values.insert(values.end(), {n, n});
    test_gif g;
    g.table_bits = 7;
    g.top = top, g.width = 2, g.height = height;
    g.interlaced = interlaced;
    g.min_code_size = 8;
    g.codes = pixel_codes(8, values);
    return g;
}

TEST_F(raster, rows_come_in_order_or_pass_by_pass) {
    struct {
        int top, height;
        bool interlaced;
        std::vector<int> screen_rows; // of stream rows 0, 1, 2, ...
    } cases[] = {
        {0, 200, false, every(0, 199, 1)},
        {50, 100, false, every(50, 149, 1)},
        {0, 3, false, {0, 1, 2}},
        {0, 1, false, {0}},
        {0, 200, true, every(0, 192, 8) + every(4, 196, 8) + every(2, 198, 4) + every(1, 199, 2)},
        {50, 100, true,
         every(50, 146, 8) + every(54, 142, 8) + every(52, 148, 4) + every(51, 149, 2)},
        {0, 3, true, {0, 2, 1}},
        {0, 1, true, {0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.height << " rows at " << c.top << (c.interlaced ? ", interlaced" : ""));
        decode(pack(numbered_rows(c.top, c.height, c.interlaced)));
        ASSERT_EQ(c.screen_rows.size(), static_cast<size_t>(c.height));
        for (int n = 0; n < c.height; ++n) {
            ASSERT_EQ(pixels(0, c.screen_rows[n], 3), (std::vector<int>{n, n, marker}))
                << "stream row " << n;
        }
        EXPECT_EQ(count(marker), 64000 - 2 * c.height) << "nothing outside the image";
        close_all_files();
    }
}

TEST_F(raster, a_full_screen_stops_after_its_last_row_even_with_data_left) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        std::vector<int> values;
        for (int i = 0; i < 64000; ++i) values.push_back((i % 320 + i / 320) % 4);
        for (int i = 0; i < 20; ++i) values.push_back(1);
        test_gif g;
        g.table_bits = 1;
        g.width = 320, g.height = 200;
        g.interlaced = interlaced;
        g.codes = pixel_codes(2, values);
        g.codes.pop_back(); // no end code, no terminator: any further read would fail
        g.terminator = false;
        g.tail = "";
        EXPECT_EQ(decode_error(pack(g)), "");
        for (int y = 0; y < 200; ++y) {
            // Interlaced, stream row n is screen row s: its values are (x + n) mod 4.
            int n = y;
            if (interlaced) {
                std::vector<int> order =
                    every(0, 192, 8) + every(4, 196, 8) + every(2, 198, 4) + every(1, 199, 2);
                n = static_cast<int>(std::find(order.begin(), order.end(), y) - order.begin());
            }
            for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, y), (x + n) % 4) << x << "," << y;
        }
        for (int offset = 64000; offset < 65536; ++offset)
            ASSERT_EQ(m->frame_buffer[offset], marker) << offset;
        EXPECT_TRUE(past_bottom);
        EXPECT_EQ(pixel_y, interlaced ? 201 : 200);
        close_all_files();
    }
}

TEST_F(raster, columns_right_of_the_screen_are_skipped_and_the_next_row_starts_left) {
    std::vector<int> values;
    for (int x = 0; x < 400; ++x) values.push_back(x < 320 ? 1 : 3);
    values.insert(values.end(), 400, 2);
    test_gif g;
    g.table_bits = 1;
    g.width = 400, g.height = 2;
    g.codes = pixel_codes(2, values);
    decode(pack(g));
    EXPECT_EQ(pixels(0, 0, 320), std::vector<int>(320, 1));
    EXPECT_EQ(pixels(0, 1, 320), std::vector<int>(320, 2));
    EXPECT_EQ(count(3), 0);
    EXPECT_EQ(count(marker), 64000 - 640);
}

TEST_F(raster, a_taller_image_ends_with_the_code_that_passed_row_199_at_wrapped_offsets) {
    // Four columns, 220 rows. 362 single pixels of 1, then a clear code and
    // codes of growing strings of 2: lengths 1, 2, ..., 30. The string of 30
    // starts at stream pixel 797, row 199 column 1: after three pixels the row
    // passes 199, and its other 27 go on to rows 200 to 206.
    std::vector<int> values;
    for (int i = 0; i < 362; ++i) values.insert(values.end(), {4, 1});
    values.insert(values.end(), {4, 2});
    for (int code = 6; code <= 34; ++code) values.push_back(code);
    values.insert(values.end(), {4, 3, 5}); // never decoded
    test_gif g;
    g.table_bits = 1;
    g.width = 4, g.height = 220;
    g.codes = with_widths(2, values);
    decode(pack(g));

    EXPECT_EQ(pixels(0, 90, 4), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(pixels(0, 199, 4), (std::vector<int>{2, 2, 2, 2}));
    auto at = [&](int offset) { return static_cast<int>(m->frame_buffer[offset]); };
    EXPECT_EQ(at(64000), 2) << "row 200";
    EXPECT_EQ(at(65280 + 3), 2) << "row 204, the last below 65536";
    // Row 205 is 65600 to 65603, kept as 64 to 67; row 206 gets three: 384 to 386.
    EXPECT_EQ(pixels(64, 0, 5), (std::vector<int>{2, 2, 2, 2, marker}));
    EXPECT_EQ(pixels(64, 1, 4), (std::vector<int>{2, 2, 2, marker}));
    EXPECT_EQ(count(3), 0) << "decoding stopped after that code";
    EXPECT_EQ(at(65284), marker);
}

TEST_F(raster, an_image_smaller_than_the_screen_leaves_the_background_around_it) {
    test_gif g;
    g.table_bits = 1;
    g.background = 2;
    g.left = 100, g.top = 50, g.width = 10, g.height = 10;
    g.codes = pixel_codes(2, std::vector<int>(100, 1));
    decode(pack(g));
    EXPECT_EQ(count(1), 100);
    EXPECT_EQ(count(2), 64000 - 100);
    for (int y = 50; y < 60; ++y) EXPECT_EQ(pixels(100, y, 10), std::vector<int>(10, 1)) << y;
}

// Pixels of 4 colours as an encoder writes them (min_code_size 2, fewer than
// 4096 entries): the codes, and how many pixels the string of each holds.
static std::vector<int> encode_pixels(const std::vector<int>& pixels, std::vector<int>& lengths) {
    std::map<std::vector<int>, int> table;
    for (int v = 0; v < 4; ++v) table[{v}] = v;
    int next_free = 6;
    std::vector<int> codes = {4}, current;
    for (int p : pixels) {
        std::vector<int> longer = current;
        longer.push_back(p);
        if (table.count(longer)) {
            current = longer;
            continue;
        }
        codes.push_back(table[current]);
        lengths.push_back(static_cast<int>(current.size()));
        table[longer] = next_free++;
        current = {p};
    }
    codes.push_back(table[current]);
    lengths.push_back(static_cast<int>(current.size()));
    codes.push_back(5);
    return codes;
}

TEST_F(raster, strings_land_where_pixel_by_pixel_writing_puts_them_at_any_left_and_width) {
    // Lefts and widths as stored words: 65530 is 6 left of the screen (65000,
    // 536 left, gives rows longer than the screen is wide); width 0
    // never reaches the row's end; 32760 + 20 wraps right_edge round to below
    // the left. The screen must be what put_pixel's rule gives one pixel at a
    // time, stopping after the code during which a row change passed row 199.
    struct {
        const char* name;
        int left, top, width, height;
    } cases[] = {
        {"left of the screen", 65530, 0, 20, 4},
        {"width 0", 0, 3, 0, 1},
        {"right edge wraps", 32760, 0, 20, 3},
        {"across column 320", 290, 5, 50, 6},
        {"past row 199", 0, 196, 330, 8},
        {"one column", 7, 0, 1, 30},
        {"far left of the screen", 65000, 0, 600, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int count = c.width == 0 ? 300 : c.width * c.height;
        std::vector<int> pixels;
        for (int i = 0; i < count; ++i) pixels.push_back((i / 5 + i / 97) % 4);
        std::vector<int> lengths;
        std::vector<int> codes = encode_pixels(pixels, lengths);
        test_gif g;
        g.table_bits = 1;
        g.left = c.left, g.top = c.top, g.width = c.width, g.height = c.height;
        g.codes = with_widths(2, codes);
        decode(pack(g));

        std::vector<int> shown(65536, marker);
        auto x = static_cast<int16_t>(c.left), y = static_cast<int16_t>(c.top);
        auto right_edge = static_cast<int16_t>(c.left + c.width);
        size_t at = 0;
        for (int length : lengths) {
            bool passed = false;
            for (int k = 0; k < length; ++k, ++at) {
                if (x < 320) shown[static_cast<uint16_t>(x + 320 * y)] = pixels[at];
                x = static_cast<int16_t>(x + 1);
                if (x == right_edge) {
                    x = static_cast<int16_t>(c.left);
                    y = static_cast<int16_t>(y + 1);
                    passed = y > 199;
                }
            }
            if (passed) break;
        }
        int differ = 0, first = -1;
        for (int offset = 0; offset < 65536; ++offset)
            if (m->frame_buffer[offset] != shown[offset]) {
                if (first < 0) first = offset;
                ++differ;
            }
        EXPECT_EQ(differ, 0) << "first at offset " << first;
        close_all_files();
    }
}

// Interlaced and one row taller than the screen: pass 0 ends on row 200, so
// the row change into it sets past_bottom, and the one after it starts pass 1
// at row 4 and clears it again. A code that runs on past row 200 therefore
// lets decoding go on; one that ends inside row 200 stops it.
TEST_F(raster, an_interlaced_image_one_row_taller_goes_on_when_a_code_runs_into_the_next_pass) {
    // One column of colour 1: the codes' strings grow by one pixel each, and
    // the string of 7 (stream pixels 21 to 27) holds row 200 (pixel 25) and
    // rows 4 and 12 of pass 1; from there decoding goes on to the end.
    {
        test_gif g;
        g.table_bits = 1;
        g.width = 1, g.height = 201;
        g.interlaced = true;
        std::vector<int> lengths;
        g.codes = with_widths(2, encode_pixels(std::vector<int>(201, 1), lengths));
        ASSERT_EQ(lengths[6], 7);
        decode(pack(g));
        for (int y = 0; y < 200; ++y)
            ASSERT_EQ(pixels(0, y, 2), (std::vector<int>{1, marker})) << y;
        EXPECT_TRUE(past_bottom) << "after row 199, the last of pass 3";
        EXPECT_EQ(pixel_y, 201);
        close_all_files();
    }
    // Widths 1 to 8, noise and runs: the screen as the rules draw it.
    for (int width = 1; width <= 8; ++width)
        for (int period : {1, 3, 40}) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", runs of " << period);
            std::vector<int> image;
            for (int i = 0; i < width * 201; ++i) image.push_back((i / period * 7 + i % 5) % 4);
            test_gif g;
            g.table_bits = 1;
            g.width = width, g.height = 201;
            g.interlaced = true;
            std::vector<int> lengths;
            g.codes = with_widths(2, encode_pixels(image, lengths));
            EXPECT_EQ(against_reference(pack(g)), "");
        }
}
