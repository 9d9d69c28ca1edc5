// The LZW decoder on hand-packed code streams.
#include "viewer_fixture.h"

using lzw_decoder = viewer_test;

// A picture of min_code_size 2 (clear 4, end 5, first free code 6) at (10, 20):
// one row of width pixels.
static test_gif row_picture(int width, std::vector<lzw_code> codes) {
    test_gif g;
    g.table_bits = 1;
    g.left = 10, g.top = 20, g.width = width, g.height = 1;
    g.codes = std::move(codes);
    return g;
}

// The same picture with nothing after the codes, no terminator either: a
// decoder that reads on past its stop fails with "Illegal function call".
static test_gif codes_only(test_gif g) {
    g.terminator = false;
    g.tail = "";
    return g;
}

// Decodes codes (2 bits wide) into an 8-pixel row; expects drawn, then the marker.
static void expect_row(viewer_test& t, const std::vector<int>& codes, std::vector<int> drawn) {
    EXPECT_EQ(t.decode_error(pack(codes_only(row_picture(8, with_widths(2, codes))))), "");
    drawn.resize(8, marker);
    EXPECT_EQ(t.pixels(10, 20, 8), drawn);
    close_all_files();
}

TEST_F(lzw_decoder, clear_a_then_the_next_free_code_gives_a_three_times) {
    // Then code 6 again: entry 6 is 1 followed by 1.
    const std::vector<int> streams[] = {
        {4, 1, 6, 6, 5}, {4, 4, 1, 6, 6, 5}, // two clear codes act as one
    };
    for (auto& codes : streams) {
        SCOPED_TRACE(codes.size());
        decode(pack(row_picture(5, with_widths(2, codes))));
        EXPECT_EQ(pixels(10, 20, 6), (std::vector<int>{1, 1, 1, 1, 1, marker}));
        EXPECT_EQ(count(marker), 64000 - 5);
        close_all_files();
    }
}

TEST_F(lzw_decoder, a_table_code_writes_its_string_first_pixel_first) {
    // 1 2 3 store 6 = 1 2 and 7 = 2 3; code 6 then stores 8 = 3 1.
    decode(pack(row_picture(8, with_widths(2, {4, 1, 2, 3, 6, 8, 5}))));
    EXPECT_EQ(pixels(10, 20, 8), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, marker}));
}

TEST_F(lzw_decoder, ends_quietly_at_an_end_code_or_a_code_above_the_next_free_one) {
    // The data stops right after the codes, with no terminator and nothing after
    // it: decoding must not read on.
    struct {
        const char* name;
        std::vector<int> codes;
        std::vector<int> drawn;
    } cases[] = {
        {"clear then end", {4, 5, 1, 1}, {}},
        {"end after pixels", {4, 1, 2, 5, 3}, {1, 2}},
        {"code above the next free one", {4, 1, 2, 3, 9, 1, 5}, {1, 2, 3}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_row(*this, c.codes, c.drawn);
    }
}

TEST_F(lzw_decoder, data_without_a_leading_clear_code_starts_as_right_after_one) {
    // Each stream without its clear code must draw what it draws with one; as
    // after a clear, the first code stores no entry and must be a root.
    struct {
        const char* name;
        std::vector<int> codes;
        std::vector<int> drawn;
    } cases[] = {
        {"root, then the next free code", {1, 6, 5}, {1, 1, 1}},
        // 6 = 1 2 and 7 = 2 1 (a first code storing an entry would shift both).
        {"roots, then table codes", {1, 2, 6, 7, 5}, {1, 2, 1, 2, 2, 1}},
        {"a table code first", {6, 1, 5}, {}},
        {"the end code first", {5, 1}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_row(*this, c.codes, c.drawn);
        std::vector<int> with_clear = c.codes;
        with_clear.insert(with_clear.begin(), 4);
        expect_row(*this, with_clear, c.drawn);
    }
}

TEST_F(lzw_decoder, the_width_grows_right_after_entry_511) {
    // min_code_size 8: after the clear code, 255 roots at 9 bits store entries
    // 258 to 511; the code after them is read with 10 bits.
    std::vector<lzw_code> codes = {{256, 9}};
    for (int i = 0; i < 255; ++i) codes.push_back({i, 9});
    codes.push_back({300, 10}); // entry 300 = 42 followed by 43
    codes.push_back({257, 10});
    test_gif g;
    g.table_bits = 7;
    g.width = 257, g.height = 1;
    g.min_code_size = 8;
    g.codes = codes;
    decode(pack(g));
    for (int i = 0; i < 255; ++i) ASSERT_EQ(pixel(i, 0), i) << i;
    EXPECT_EQ(pixels(255, 0, 3), (std::vector<int>{42, 43, marker}));
}

TEST_F(lzw_decoder, a_full_table_keeps_12_bits_and_adds_nothing_until_a_clear_code) {
    // Roots 0, 1, 2, ... (mod 256) after a clear: entry 258 + j is j followed
    // by j + 1. 3839 of them fill the table up to entry 4095.
    std::vector<int> values = {256}, expected;
    for (int j = 0; j < 3839; ++j) values.push_back(j % 256), expected.push_back(j % 256);
    // With the table full: entry 4095 (3837 3838), entry 258 (0 1), still as first
    // stored; then a clear code and the table starts again at 9 bits.
    for (int v : {4095, 258, 256, 7, 258, 257}) values.push_back(v);
    for (int p : {3837 % 256, 3838 % 256, 0, 1, 7, 7, 7}) expected.push_back(p);
    std::vector<lzw_code> codes = with_widths(8, values);
    ASSERT_EQ(codes[3839].width, 12);
    ASSERT_EQ(codes.back().width, 9);

    test_gif g;
    g.table_bits = 7;
    g.width = 64, g.height = 64;
    g.min_code_size = 8;
    g.codes = codes;
    decode(pack(g));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(pixel(static_cast<int>(i % 64), static_cast<int>(i / 64)), expected[i])
            << "pixel " << i;
    EXPECT_EQ(pixel(static_cast<int>(expected.size() % 64), static_cast<int>(expected.size() / 64)),
              marker);
    EXPECT_EQ(next_free_code, 259) << "one entry since the clear code";
    EXPECT_EQ(code_width, 9);
}

// At code sizes 0 and 1 the first free code is already at or past the
// largest code of the start width: the width grows by one bit with each entry
// until it holds the next free code. Widths and pixels worked out by hand.
TEST_F(lzw_decoder, at_code_sizes_0_and_1_the_width_grows_a_bit_an_entry) {
    struct {
        int min_code_size;
        std::vector<lzw_code> codes;
        std::vector<int> drawn;
    } cases[] = {
        // Clear 1, end 2, first free 3. 0 0 makes 3 = 0 0 (2 bits on), 3
        // makes 4 = 0 0 (3 bits on), 4 makes 5 = 0 0 0, then 5 and the end.
        {0, {{1, 1}, {0, 1}, {0, 1}, {3, 2}, {4, 3}, {5, 3}, {2, 3}}, std::vector<int>(9, 0)},
        // Clear 2, end 3, first free 4. 1 0 makes 4 = 1 0 (3 bits on); 4
        // makes 5 = 0 1, 5 makes 6 = 1 0 0, 6 makes 7 = 0 1 1 (4 bits on).
        {1,
         {{2, 2}, {1, 2}, {0, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 4}, {3, 4}},
         {1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.min_code_size);
        test_gif g = codes_only(row_picture(16, c.codes));
        g.min_code_size = c.min_code_size;
        EXPECT_EQ(decode_error(pack(g)), "");
        std::vector<int> drawn = c.drawn;
        drawn.resize(16, marker);
        EXPECT_EQ(pixels(10, 20, 16), drawn);
        EXPECT_EQ(against_reference(pack(g)), "");
        close_all_files();
    }
}

// Every code size: roots r(0), r(1), ... after a clear code make entry
// first_free + j = r(j) r(j + 1) until all 4096 are made, with no clear code.
// Then the newest entry, 4095, the oldest, first_free, and the end code. The
// pixels are the roots, the two of entry 4095 and the two of the oldest; at
// sizes above 11 nothing is drawn. Sizes one after the other in one process,
// so each decode starts after a full table.
TEST_F(lzw_decoder, every_code_size_fills_the_table_then_uses_its_newest_entry) {
    for (int size = 0; size <= 13; ++size) {
        SCOPED_TRACE(size);
        int clear = 1 << std::min(size, 11), first_free = clear + 2;
        auto root = [&](int j) { return (j * 5 + j / 7) % clear; };
        int roots = 4096 - first_free + 1;
        std::vector<int> values = {clear}, drawn;
        for (int j = 0; j < roots; ++j) values.push_back(root(j));
        values.insert(values.end(), {4095, first_free, clear + 1});
        for (int j = 0; j < roots; ++j) drawn.push_back(root(j));
        drawn.insert(drawn.end(), {root(roots - 2), root(roots - 1), root(0), root(1)});
        std::vector<lzw_code> codes = with_widths(std::min(size, 11), values);
        ASSERT_EQ(codes[static_cast<size_t>(roots)].width, 12) << "the last root";

        test_gif g = codes_only(row_picture(0, codes));
        g.table_bits = 7;
        g.left = 0, g.top = 0, g.width = 64, g.height = 70;
        g.min_code_size = size;
        EXPECT_EQ(decode_error(pack(g)), "");
        if (size > 11) {
            EXPECT_EQ(count(marker), 64000);
        } else {
            for (size_t i = 0; i < drawn.size(); ++i)
                ASSERT_EQ(pixel(static_cast<int>(i % 64), static_cast<int>(i / 64)),
                          drawn[i] & 0xFF)
                    << "pixel " << i;
            int drawn_markers = static_cast<int>(std::count_if(
                drawn.begin(), drawn.end(), [](int v) { return (v & 0xFF) == marker; }));
            EXPECT_EQ(count(marker), 64000 - static_cast<int>(drawn.size()) + drawn_markers);
            EXPECT_EQ(next_free_code, 4096);
            EXPECT_EQ(code_width, 12);
        }
        close_all_files();
        EXPECT_EQ(against_reference(pack(g)), "");
    }
}

TEST_F(lzw_decoder, data_that_runs_out_before_the_end_code_is_illegal_function_call) {
    test_gif terminated = row_picture(8, with_widths(2, {4, 1, 2}));
    test_gif cut = terminated;
    cut.terminator = false;
    cut.tail = "";
    test_gif short_block = row_picture(8, with_widths(2, {4, 1, 2}));
    std::string bytes = pack(short_block);
    size_t data = bytes.size() - 5; // length byte, two data bytes, terminator, trailer
    ASSERT_EQ(bytes[data], 2);
    bytes[data] = 10; // the sub-block claims more than the file has
    bytes.resize(data + 3);
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"terminator before the end code", pack(terminated)},
                 {"file ends before the end code", pack(cut)},
                 {"file ends inside a sub-block", bytes}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_error(c.bytes), "Illegal function call");
        EXPECT_EQ(m->mode, video_mode::mode_13h);
        EXPECT_EQ(pixels(10, 20, 2), (std::vector<int>{1, 2})) << "drawn so far stays";
        close_all_files();
    }
}

TEST_F(lzw_decoder, code_sizes_above_11_stop_before_reading_any_code) {
    for (int size : {12, 13, 255}) {
        SCOPED_TRACE(size);
        test_gif g = codes_only(row_picture(8, {{1, 8}, {2, 8}}));
        g.min_code_size = size;
        EXPECT_EQ(decode_error(pack(g)), "");
        EXPECT_EQ(count(marker), 64000);
        close_all_files();
    }
    // 11 is the largest that works: clear 2048 and end 2049, all codes 12 bits.
    test_gif g = row_picture(2, {{2048, 12}, {2047, 12}, {2047, 12}, {2049, 12}});
    g.min_code_size = 11;
    decode(pack(g));
    EXPECT_EQ(pixels(10, 20, 3), (std::vector<int>{255, 255, marker})) << "low 8 bits of 2047";
}

TEST_F(lzw_decoder, a_table_code_right_after_a_clear_code_stops_decoding) {
    struct {
        const char* name;
        std::vector<int> codes;
        std::vector<int> drawn;
    } cases[] = {
        {"first free code", {4, 6, 6, 5}, {}},
        {"above it", {4, 7, 1, 5}, {}},
        {"after pixels", {4, 1, 2, 4, 6, 1, 5}, {1, 2}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_row(*this, c.codes, c.drawn);
    }
}

// Streams cannot build a cycle once a table code after a clear code stops
// decoding, so the table is planted: 6 and 7 lead back to each other, 6
// ending in pixel 1 and 7 in pixel 2, and 7 says it starts nowhere in the
// pixels decoded. The root 1 first, as the data must start, then code 7.
static void decode_planted(viewer_test& t, int length_of_7, const std::vector<lzw_code>& codes) {
    t.read_header(pack(codes_only([&] {
        test_gif g;
        g.table_bits = 1;
        g.width = 320, g.height = 200;
        g.codes = codes;
        return g;
    }())));
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(0xA000);
    std::fill(std::begin(t.m->frame_buffer), std::end(t.m->frame_buffer), marker);
    prepare_decoder();
    strings.entry[6] = {16, 7}, strings.suffix[6] = 1, strings.place[6] = -1;
    strings.entry[7] = {static_cast<uint16_t>(length_of_7), 6}, strings.suffix[7] = 2;
    strings.place[7] = -1;
    next_free_code = 8;
    run_decoder();
}

TEST_F(lzw_decoder, a_chain_longer_than_any_string_stops_without_writing_past_anything) {
    decode_planted(*this, longest_string + 1, {{1, 3}, {7, 3}, {5, 3}});
    EXPECT_EQ(pixels(0, 0, 2), (std::vector<int>{1, marker})) << "nothing of that string";
    EXPECT_EQ(count(marker), 64000 - 1);
    close_all_files();

    // As long as a string can be: the cycle is followed back for as many
    // steps as the string has pixels and no further, the last pixel from 7
    // and the first the code the walk ends at. Entry 8 makes the end code 4 bits.
    decode_planted(*this, longest_string, {{1, 3}, {7, 3}, {5, 4}});
    EXPECT_EQ(pixels(0, 0, 2), (std::vector<int>{1, 6}));
    for (int i = 1; i < longest_string; ++i)
        ASSERT_EQ(m->frame_buffer[1 + i], i % 2 ? 2 : 1) << "pixel " << i << " of the string";
    EXPECT_EQ(count(marker), 64000 - 1 - longest_string);
}
