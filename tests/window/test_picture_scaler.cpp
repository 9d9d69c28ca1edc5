// The picture's scaling: copies at whole factors, blends only at the seams
// between enlarged dots otherwise, and the rows a changed dot row reaches.
#include <gtest/gtest.h>

#include "picture_scaler.h"

TEST(picture_scaler, each_axis_copies_or_blends_neighbours) {
    struct {
        int source, target, factor;
        bool copies_only;
    } cases[] = {
        {320, 640, 2, true},  // mode 13h across at 1x
        {480, 960, 2, true},  // mode 12h down at 2x
        {200, 480, 2, false}, // mode 13h down at 1x: 2.4 a dot
        {720, 640, 1, false}, // the text mode across, made smaller
        {320, 1280, 4, true}, {200, 960, 4, false},
    };
    for (const auto& c : cases) {
        axis_map m = map_axis(c.source, c.target, c.factor);
        std::string what = std::to_string(c.source) + " to " + std::to_string(c.target);
        ASSERT_EQ(m.first.size(), static_cast<size_t>(c.target)) << what;
        EXPECT_EQ(m.copies_only, c.copies_only) << what;
        int blended = 0;
        for (size_t i = 0; i < m.first.size(); ++i) {
            EXPECT_GE(m.first[i], 0) << what;
            EXPECT_LT(m.second[i], c.source) << what;
            // Neighbours only, in order along the axis.
            EXPECT_TRUE(m.second[i] == m.first[i] || m.second[i] == m.first[i] + 1) << what;
            if (i > 0) {
                EXPECT_GE(m.first[i], m.first[i - 1]) << what;
            }
            EXPECT_EQ(m.share[i] == 0, m.second[i] == m.first[i]) << what;
            if (m.share[i]) ++blended;
            if (c.copies_only) {
                EXPECT_EQ(m.first[i], static_cast<int>(i) / c.factor) << what;
            }
        }
        EXPECT_EQ(m.first.front(), 0) << what;
        EXPECT_EQ(m.second.back(), c.source - 1) << what;
        // Enlarged first, only the pixels over a seam between two dots blend:
        // at most as many per seam as the last step enlarges, rounded up.
        int enlarged = c.source * c.factor;
        int per_seam = (c.target + enlarged - 1) / enlarged;
        if (c.target >= c.source) {
            EXPECT_LE(blended, (c.source - 1) * per_seam) << what;
        }
    }
}

TEST(picture_scaler, rows_between_the_colours_of_their_dots) {
    // Two dot rows, white over black, 4 dots wide, shown at 8 x 5: the
    // middle row blends, the others copy.
    const uint8_t pixels[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    uint32_t colors[256] = {};
    colors[1] = 0xFFFFFF;
    picture_scaler s;
    set_scaler(s, 4, 2, 8, 5, 2, 2);
    std::vector<uint32_t> out(8 * 5);
    scale_rows(s, pixels, colors, 0, 5, out.data(), 8);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out[static_cast<size_t>(x)], 0xFFFFFFu);
        EXPECT_EQ(out[static_cast<size_t>(4 * 8 + x)], 0u);
        uint32_t middle = out[static_cast<size_t>(2 * 8 + x)];
        EXPECT_NE(middle, 0u);
        EXPECT_NE(middle, 0xFFFFFFu);
        EXPECT_EQ(middle & 0xFF, middle >> 8 & 0xFF); // a grey
    }
    // Only the rows made of dot row 1 change when it does.
    int top, bottom;
    rows_using(s, 1, 1, &top, &bottom);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 4);
}

TEST(picture_scaler, a_stroke_keeps_its_weight_wherever_it_falls) {
    // Smoothed by area, each dot's shares over the pixels add up to the
    // whole step, target / source: a one-dot stroke is never 1 pixel here
    // and 2 there, as nearest dots would make it.
    const struct {
        int source, target, factor;
    } cases[] = {{320, 576, 1}, {200, 432, 2}, {640, 936, 1}, {200, 1000, 4}};
    for (const auto& c : cases) {
        axis_map m = map_axis(c.source, c.target, c.factor);
        std::vector<double> weight(static_cast<size_t>(c.source));
        for (size_t i = 0; i < m.first.size(); ++i) {
            weight[static_cast<size_t>(m.first[i])] += (256 - m.share[i]) / 256.0;
            weight[static_cast<size_t>(m.second[i])] += m.share[i] / 256.0;
        }
        double step = static_cast<double>(c.target) / c.source;
        for (int d = 0; d < c.source; ++d)
            ASSERT_NEAR(weight[static_cast<size_t>(d)], step, 0.01)
                << c.source << " to " << c.target << ", dot " << d;
    }
}
