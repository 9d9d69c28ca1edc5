// The replies to the start's questions that no key is, taken out of the
// terminal's bytes however the reads split them; the rest left for the keys.
#include <gtest/gtest.h>

#include "terminal_replies.h"

// What the key reader gets from bytes sent in reads of at most `split` bytes.
static std::string keys_left(terminal_replies& r, const std::string& bytes, size_t split) {
    std::string left;
    for (size_t at = 0; at < bytes.size(); at += split)
        left += take_replies(r, bytes.data() + at, std::min(split, bytes.size() - at));
    return left;
}

TEST(terminal_replies, replies_are_taken_out_however_the_reads_split_them) {
    // An xterm's replies, with keys typed before them and after.
    const std::string bytes = "a\x1b[6;16;8t\x1b[1;40R\x1b[>41;379;0c\x1b[?64;1;2;6;22c\x1b[A";
    for (size_t split : {bytes.size(), size_t{1}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE(split);
        terminal_replies r;
        EXPECT_EQ(keys_left(r, bytes, split), "a\x1b[?64;1;2;6;22c\x1b[A");
        EXPECT_EQ(r.cursor_column, 40);
        EXPECT_EQ(r.terminal_type, 41);
        EXPECT_TRUE(r.cell_size_said);
        EXPECT_EQ(r.cell_width, 8);
        EXPECT_EQ(r.cell_height, 16);
        EXPECT_FALSE(r.awaited) << "the device attributes end the wait";
        EXPECT_EQ(r.held, "");
    }
}

TEST(terminal_replies, after_the_device_attributes_every_byte_is_a_key) {
    terminal_replies r;
    // F3 with Ctrl is ESC [ 1 ; 5 R: a key once the replies are in.
    EXPECT_EQ(keys_left(r, "\x1b[?1;2c\x1b[1;5R", 64), "\x1b[?1;2c\x1b[1;5R");
    EXPECT_EQ(r.cursor_column, 0);
}

TEST(terminal_replies, a_cell_size_that_cannot_be_read_is_said_but_no_size) {
    const struct {
        const char* reply;
        int width, height;
    } cases[] = {
        {"\x1b[6;0;0t", 0, 0},
        {"\x1b[6;-5;-5t", -5, -5},
        {"\x1b[6;16t", 0, 0},
        {"\x1b[6;20;10t", 10, 20},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply + 1);
        terminal_replies r;
        EXPECT_EQ(keys_left(r, c.reply, 64), "");
        EXPECT_TRUE(r.cell_size_said);
        EXPECT_EQ(r.cell_width, c.width);
        EXPECT_EQ(r.cell_height, c.height);
    }
}

TEST(terminal_replies, a_lone_escape_is_held_until_it_is_let_go) {
    terminal_replies r;
    EXPECT_EQ(keys_left(r, "\x1b", 64), "");
    EXPECT_EQ(r.held, "\x1b");
    EXPECT_EQ(release_held(r), "\x1b");
    EXPECT_EQ(r.held, "");
    // The wait over: a cursor report is F3 with its modifiers again.
    r.awaited = false;
    EXPECT_EQ(keys_left(r, "\x1b[1;5R", 64), "\x1b[1;5R");
}
