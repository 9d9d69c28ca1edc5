// What every display loop shares: the double Ctrl-Break that switches off,
// when the screen is looked at after a key and between keys, and frame pacing.
#include <gtest/gtest.h>

#include "display_loop.h"

namespace {

constexpr key_entry ctrl_break_key{key_kind::ctrl_break, 0, 0};
constexpr key_entry enter_key{key_kind::code, 13, 28};

TEST(display_loop, a_second_ctrl_break_within_a_second_switches_off_and_no_sooner) {
    const struct {
        const char* name;
        uint64_t apart_ms;
        bool off;
    } cases[] = {
        {"at once", 1, true},
        {"a third of a second apart", 300, true},
        {"just within the second", 1000, true},
        {"just after it", 1001, false},
        {"two seconds apart", 2000, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        break_watch w;
        EXPECT_FALSE(second_break(w, ctrl_break_key, 5000)) << "the first break is the PC's";
        EXPECT_EQ(second_break(w, ctrl_break_key, 5000 + c.apart_ms), c.off);
    }
}

TEST(display_loop, only_breaks_count_and_a_late_one_starts_the_count_anew) {
    break_watch w;
    EXPECT_FALSE(second_break(w, enter_key, 100));
    EXPECT_FALSE(second_break(w, enter_key, 200));
    EXPECT_FALSE(second_break(w, ctrl_break_key, 300)) << "keys between are no breaks";
    EXPECT_FALSE(second_break(w, enter_key, 400));
    EXPECT_TRUE(second_break(w, ctrl_break_key, 500)) << "a key between does not part two breaks";

    break_watch late;
    EXPECT_FALSE(second_break(late, ctrl_break_key, 1000));
    EXPECT_FALSE(second_break(late, ctrl_break_key, 3000));
    EXPECT_TRUE(second_break(late, ctrl_break_key, 3500)) << "the late one starts a new pair";
}

TEST(display_loop, after_a_key_the_screen_is_watched_every_millisecond_for_50_ms) {
    look_timing t;
    key_pushed(t, 10000);
    EXPECT_EQ(wait_before_look(t, 10000), 1u);
    EXPECT_EQ(wait_before_look(t, 10049), 1u);
    // Then just after the next PC clock tick, one every 54.9 ms: never
    // longer than a tick and a few milliseconds.
    for (uint64_t now : {10050u, 10100u, 20000u}) {
        uint64_t wait = wait_before_look(t, now);
        EXPECT_GE(wait, 1u) << now;
        EXPECT_LE(wait, 55u + 3u + 1u) << now;
    }
    look_timing quiet;
    EXPECT_LE(wait_before_look(quiet, 0), 59u) << "no key yet: the tick's pace";
}

TEST(display_loop, a_frame_is_due_once_its_time_has_come) {
    EXPECT_FALSE(frame_due(99, 100));
    EXPECT_TRUE(frame_due(100, 100));
    EXPECT_TRUE(frame_due(250, 100));
}

} // namespace
