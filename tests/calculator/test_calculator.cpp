// The real rahvik driven headless, where the expected screen is computed
// from the clock: the progress bar's right edge, and the amount for every
// price that can occur.
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "code_page.h"
#include "headless_start.h"
#include "program_runner.h"
#include "text_rows.h"

struct rahvik : ::testing::Test {
    headless_machine h;

    void SetUp() override {
        // No picture in the folder: the viewer ends at once and the warning shows.
        std::string reason;
        ASSERT_TRUE(start_in(h, fresh_folder(), build_path("rahvik"), 12 * 360000, &reason))
            << reason;
    }

    void type(const std::string& bytes) {
        std::vector<key_entry> keys;
        for (unsigned char b : bytes) keys.push_back({key_kind::code, b, 0});
        ASSERT_EQ(h.type(keys), keys.size());
    }
    std::string row(int n) { return trimmed_row(*h.m, n); }
    // Ticks until row n contains the text; false after ten minutes.
    // The row is read again only when the screen has changed.
    bool until(int n, const std::string& wanted) {
        uint32_t read_at = h.m->change_count.load() - 1;
        for (int i = 0; i < 11000; ++i) {
            uint32_t change = h.m->change_count.load();
            if (change != read_at && row(n).find(wanted) != std::string::npos) return true;
            read_at = change;
            if (!h.tick()) return false;
        }
        return false;
    }
    // The clock reading that the programs see now.
    float reading() {
        return static_cast<float>(static_cast<long double>(time_of_day_hundredths(*h.m)) / 100);
    }
    void to_the_price_screen() {
        type("\r");
        ASSERT_TRUE(until(11, "Paina jotain nappia niin"));
        type(" ");
        ASSERT_EQ(row(1), "Nyt voit antaa hinnan markkoina.");
    }
};

TEST_F(rahvik, the_bar_grows_at_9_8_pixels_a_second_from_x_352) {
    to_the_price_screen();
    type("50\r");
    ASSERT_TRUE(until(9, "No niin."));
    type(" ");
    ASSERT_EQ(h.m->mode, video_mode::mode_12h);
    float bar_mark = reading();
    int passes = 0;
    for (;;) {
        float elapsed = reading() - bar_mark;
        int edge = static_cast<int>(std::nearbyint(elapsed * 9.8f + 352.0f));
        SCOPED_TRACE("elapsed " + std::to_string(elapsed) + ", edge " + std::to_string(edge));
        ASSERT_LE(edge, 548);
        EXPECT_EQ(h.m->mode12_pixels[410][edge], 12);
        EXPECT_EQ(h.m->mode12_pixels[402][edge], 12);
        EXPECT_EQ(h.m->mode12_pixels[418][edge], 12);
        EXPECT_EQ(h.m->mode12_pixels[410][edge + 1], edge + 1 <= 548 ? 0 : 11);
        EXPECT_EQ(h.m->mode12_pixels[419][edge], 11) << "the frame stays";
        EXPECT_EQ(h.m->mode12_pixels[410][351], 11);
        ++passes;
        ASSERT_TRUE(h.tick());
        if (h.m->mode != video_mode::mode_12h) break;
    }
    EXPECT_GT(reading() - bar_mark, 20.0f) << "the bar lasts more than 20 seconds";
    EXPECT_LT(reading() - bar_mark, 20.1f);
    EXPECT_GE(passes, 364) << "one look a tick";
    EXPECT_EQ(row(1), "") << "an empty mode 13h screen follows";
}

// The amount is price / 5.94573 in single precision, one decimal, halves up;
// none of these amounts lies on a half, so printf's rounding agrees.
static std::string amount_row(int price) {
    float amount = static_cast<float>(price) / 5.94573f;
    char field[32];
    std::snprintf(field, sizeof field, "%5.1f", static_cast<double>(amount));
    return std::string(14, ' ') + field + " EUR";
}

TEST_F(rahvik, every_whole_price_from_5_to_86_shows_its_amount) {
    to_the_price_screen();
    for (int price = 5; price <= 86; ++price) {
        SCOPED_TRACE(price);
        type(std::to_string(price) + "\r");
        ASSERT_TRUE(until(9, "No niin."));
        type(" ");
        ASSERT_TRUE(until(7, "EUR"));
        EXPECT_EQ(row(7), amount_row(price));
        type("ab");
        ASSERT_EQ(row(1), "Etk\xc3\xb6 laske en\xc3\xa4\xc3\xa4 vai kuinka?");
        type("1");
    }
}
