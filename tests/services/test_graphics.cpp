// Filled boxes, the colour-table ports and the frame buffer.
#include "console_fixture.h"
#include "failure_of.h"

using graphics = console_test;

// The pixels of mode 12h or 13h with value v, as a bounding box and a count.
struct painted {
    // With no match the box stays inverted (left 1 << 30, right -1) and count is 0, so the first
    // matching pixel replaces all four bounds.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, count = 0;
};
// Any mode other than 13h is read as 12h, so a graphics mode must be set before calling this.
static painted find_painted(const machine& m, int value) {
    painted p;
    bool small = m.mode == video_mode::mode_13h;
    int width = small ? 320 : 640, height = small ? 200 : 480;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Mode 13h is one run of bytes, 320 to a row. The scan ends at 199 * 320 + 319 =
            // 63999, so bytes stored beyond the screen are not counted.
            int v = small ? m.frame_buffer[y * 320 + x] : m.mode12_pixels[y][x];
            if (v != value) continue;
            p.left = std::min(p.left, x), p.right = std::max(p.right, x);
            p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y);
            ++p.count;
        }
    return p;
}

// Corners are inclusive, hence the + 1: 352 to 548 by 402 to 418 is 197 * 17 = 3349 pixels. Every
// counted pixel lies within the bounds, so a count equal to the area proves there are no holes.
static void expect_box(const painted& p, int left, int top, int right, int bottom) {
    EXPECT_EQ(p.left, left);
    EXPECT_EQ(p.top, top);
    EXPECT_EQ(p.right, right);
    EXPECT_EQ(p.bottom, bottom);
    EXPECT_EQ(p.count, (right - left + 1) * (bottom - top + 1)) << "a solid box";
}

TEST_F(graphics, corners_may_come_in_any_order) {
    set_screen_mode(video_mode::mode_12h);
    const int corners[][4] = {{352, 402, 548, 418}, {548, 418, 352, 402}, {548, 402, 352, 418}};
    for (auto& c : corners) {
        SCOPED_TRACE(c[0]);
        // Without this, the box left by the case before would satisfy the check even if this order
        // of corners drew nothing.
        clear_screen();
        fill_box(c[0], c[1], c[2], c[3], 12);
        expect_box(find_painted(*m, 12), 352, 402, 548, 418);
    }
}

TEST_F(graphics, coinciding_corners_fill_one_pixel) {
    set_screen_mode(video_mode::mode_13h);
    fill_box(10, 20, 10, 20, 7);
    expect_box(find_painted(*m, 7), 10, 20, 10, 20);
}

TEST_F(graphics, a_box_past_the_edge_is_cut_and_one_wholly_outside_draws_nothing) {
    set_screen_mode(video_mode::mode_13h);
    // Cut to columns 0 to 319 and rows 190 to 199, which leaves 3200 pixels.
    fill_box(-5, 190, 400, 250, 3);
    expect_box(find_painted(*m, 3), 0, 190, 319, 199);
    // Each box ends or starts one pixel beyond an edge: left, right, top, bottom. They use colour
    // 9 because the box of colour 3 is still on the screen.
    const int outside[][4] = {
        {-10, 0, -1, 10}, {320, 0, 400, 10}, {0, -9, 10, -1}, {0, 200, 5, 300}};
    for (auto& c : outside) {
        fill_box(c[0], c[1], c[2], c[3], 9);
        EXPECT_EQ(find_painted(*m, 9).count, 0);
    }
}

TEST_F(graphics, colours_are_cut_to_their_low_byte_and_mode_12h_stops_at_15) {
    // The cut to a byte comes before the limit of 15: in mode 12h, 256 becomes 0, while 16
    // survives the cut and is held at 15, not wrapped to 0. In mode 13h, -2 becomes 254; -1 is
    // left out because it asks for the current colour.
    struct case_row {
        video_mode mode;
        int asked, drawn;
    } cases[] = {{video_mode::mode_12h, 16, 15},   {video_mode::mode_12h, 256, 0},
                 {video_mode::mode_12h, 255, 15},  {video_mode::mode_13h, 256, 0},
                 {video_mode::mode_13h, 200, 200}, {video_mode::mode_13h, -2, 254}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.asked);
        set_screen_mode(c.mode);
        fill_box(0, 0, 0, 0, 1); // a marker, so that colour 0 shows as a change
        fill_box(0, 0, 0, 0, c.asked);
        int value = c.mode == video_mode::mode_13h ? m->frame_buffer[0] : m->mode12_pixels[0][0];
        EXPECT_EQ(value, c.drawn);
        set_screen_mode(video_mode::text);
    }
}

TEST_F(graphics, colour_minus_one_is_the_current_colour) {
    set_screen_mode(video_mode::mode_12h);
    set_color(11);
    fill_box(350, 400, 550, 420, -1);
    expect_box(find_painted(*m, 11), 350, 400, 550, 420);
}

TEST_F(graphics, fractional_corners_round_halves_to_even) {
    set_screen_mode(video_mode::mode_12h);
    struct case_row {
        // Halves go to the even neighbour, so 548.5 goes down to 548 but 549.5 goes up to 550.
        float x;
        int right;
    } cases[] = {{548.5f, 548}, {549.5f, 550}, {352.5f, 352}, {353.5f, 354},
                 {352.4f, 352}, {352.6f, 353}, {352.0f, 352}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.x);
        clear_screen();
        fill_box(352, 402, c.x, 418.0f, 12);
        EXPECT_EQ(find_painted(*m, 12).right, c.right);
    }
    clear_screen();
    // 65541 is 10005h, whose low 16 bits are 5; a float holds it exactly.
    fill_box(0, 0, 65536.0f + 5, 2.0f, 12); // only the low 16 bits of the whole number count
    EXPECT_EQ(find_painted(*m, 12).right, 5);
}

TEST_F(graphics, a_box_in_the_text_mode_is_an_illegal_function_call) {
    // No mode is set here, so the test relies on the fixture starting in the text mode.
    EXPECT_EQ(failure_of([] { fill_box(0, 0, 1, 1, 1); }), "Illegal function call")
        << "drawn in the text mode";
}

TEST_F(graphics, the_ports_write_the_table_from_the_write_position_on) {
    set_screen_mode(video_mode::mode_13h);
    load_dac(0x3C7, 0);
    // Port 3C8h sets the entry to write; 3C9h then takes red, green and blue in turn and steps to
    // the next entry after blue. 768 values therefore fill all 256 entries.
    load_dac(0x3C8, 0);
    for (int i = 0; i < 768; ++i) load_dac(0x3C9, static_cast<uint8_t>(i % 64));
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(m->dac[k][c], (3 * k + c) % 64) << k;

    // Leaving the mode and entering it again brings its own colours back. Otherwise entry 2 would
    // still hold 6, 7, 8 from the loop above, and the checks on it below would fail.
    set_screen_mode(video_mode::mode_12h);
    set_screen_mode(video_mode::mode_13h);
    load_dac(0x3C7, 0);
    load_dac(0x3C8, 0);
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    for (uint8_t v : six) load_dac(0x3C9, v);
    EXPECT_EQ(m->dac[0][0], 1);
    EXPECT_EQ(m->dac[1][2], 6);
    EXPECT_EQ(m->dac[2][0], 0) << "entries from 2 on keep the mode's colours";
    EXPECT_EQ(m->dac[2][1], 42);
    EXPECT_EQ(m->dac[255][0], 0);

    load_dac(0x3C8, 200); // a new position restarts at red
    load_dac(0x3C9, 9);
    // Entry 200 has only had its red written. If the component were kept, 10 would land in the
    // green of 201.
    load_dac(0x3C8, 201);
    load_dac(0x3C9, 10);
    EXPECT_EQ(m->dac[200][0], 9);
    EXPECT_EQ(m->dac[201][0], 10);
}

// A string of values to a port leaves the table and the write position as
// the same values written one by one do, wherever the position starts.
TEST_F(graphics, a_string_to_a_port_is_its_values_written_one_by_one) {
    struct case_row {
        const char* what;
        uint16_t port;
        // The start is an entry; components_before values are written first to move off its red,
        // so 1 begins at green and 2 at blue.
        int start, components_before, count;
    } cases[] = {
        {"a whole table", 0x3C9, 0, 0, 768},
        {"from green of 250, round past 255", 0x3C9, 250, 1, 40},
        {"more than the table, twice round", 0x3C9, 7, 2, 1700},
        {"nothing", 0x3C9, 3, 1, 0},
        {"to the write position", 0x3C8, 3, 1, 5},
    };
    // As many values as the longest case needs. Many exceed 63, so both ways of writing must also
    // cut to 6 bits alike.
    std::vector<uint8_t> values(1700);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 37 + 5);
    struct dac_state {
        std::vector<uint8_t> table;
        int index, component;
    };
    // Both runs use the same machine, so each begins by reloading the mode's colours and returns a
    // copy of the table that the next run cannot change.
    auto run = [&](const case_row& c, bool as_string) {
        set_screen_mode(video_mode::mode_12h);
        set_screen_mode(video_mode::mode_13h);
        load_dac(0x3C8, static_cast<uint8_t>(c.start));
        for (int i = 0; i < c.components_before; ++i) load_dac(0x3C9, 60);
        if (as_string)
            load_dac_string(c.port, values.data(), c.count);
        else
            for (int i = 0; i < c.count; ++i) load_dac(c.port, values[i]);
        // In the 3C8h case the last of the five values is 4 * 37 + 5 = 153, so this 1 belongs in
        // the red of entry 153.
        load_dac(0x3C9, 1); // where the position went
        const uint8_t* t = &m->dac[0][0];
        return dac_state{{t, t + 768}, m->dac_write_index, m->dac_component};
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        dac_state one_by_one = run(c, false), string = run(c, true);
        EXPECT_EQ(string.table, one_by_one.table);
        EXPECT_EQ(string.index, one_by_one.index);
        EXPECT_EQ(string.component, one_by_one.component);
    }
    // Values 0 and 1 go to green and blue of 250, and 2 to 16 fill entries 251 to 255, so value 17
    // is the first past the end: 634, as a byte 122, cut to 58 in the red of entry 0.
    run(cases[1], true);
    EXPECT_EQ(m->dac[250][1], 5) << "the first value, cut to 6 bits";
    EXPECT_EQ(m->dac[0][0], static_cast<uint8_t>(17 * 37 + 5) & 63) << "past 255's blue";
}

TEST_F(graphics, poke_video_stores_into_the_whole_segment) {
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(0xA000);
    poke_video(319, 14);
    // The screen takes 320 * 200 = 64000 bytes, so this is the first offset past it, and 65535 is
    // the last of the segment.
    poke_video(64000, 9);
    poke_video(65535, 8);
    EXPECT_EQ(m->frame_buffer[319], 14) << "the last pixel of the top row";
    EXPECT_EQ(m->frame_buffer[64000], 9);
    EXPECT_EQ(m->frame_buffer[65535], 8);
    EXPECT_EQ(find_painted(*m, 9).count, 0) << "offset 64000 is not on the screen";
}

TEST_F(graphics, a_mode_switch_clears_the_whole_segment) {
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(0xA000);
    // Off the screen on purpose: clearing only the visible 64000 bytes would leave this 5 in
    // place.
    poke_video(65000, 5);
    set_screen_mode(video_mode::mode_12h);
    set_screen_mode(video_mode::mode_13h);
    EXPECT_EQ(m->frame_buffer[65000], 0);
}
