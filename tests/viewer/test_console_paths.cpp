// The console paths the decoder's speed rests on: runs of pixels into the
// frame buffer, their change marked by the next poll or read, and file reads
// served from a read-ahead that must give the same bytes as reads one by one.
// And text drawn again over cells that hold it: their pixels are skipped, but
// never those of a cell something else has touched.
#include <algorithm>
#include <fstream>

#include "console_fixture.h"
#include "program_runner.h"

using console_paths = console_test;

// The offset counts in 16 bits: a run of five from 65533 puts 1, 2 and 3 at 65533 to 65535, then 4
// and 5 at 0 and 1. Offset 2, just past the run, must stay 0.
TEST_F(console_paths, a_run_of_pixels_stores_as_pokes_do_wrapping_past_65535) {
    set_screen_mode(video_mode::mode_13h);
    const uint8_t run[5] = {1, 2, 3, 4, 5};
    set_video_segment(0xB800);
    poke_video_string(100, run, 5);
    EXPECT_EQ(m->frame_buffer[100], 0) << "only segment A000h is the frame buffer";
    set_video_segment(0xA000);
    poke_video_string(65533, run, 5);
    EXPECT_EQ(m->frame_buffer[65533], 1);
    EXPECT_EQ(m->frame_buffer[65535], 3);
    EXPECT_EQ(m->frame_buffer[0], 4);
    EXPECT_EQ(m->frame_buffer[1], 5);
    EXPECT_EQ(m->frame_buffer[2], 0);
}

TEST_F(console_paths, stored_pixels_are_a_change_by_the_next_poll_or_read) {
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(0xA000);
    std::string folder = fresh_folder();
    ASSERT_NE(folder, "");
    std::string path = folder + "/bytes";
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are in the
    // file before open_binary opens it.
    std::ofstream(path, std::ios::binary) << "abc";
    open_binary(path, 1);
    const uint8_t run[2] = {7, 8};
    struct {
        const char* name;
        void (*store)(const uint8_t*);
        void (*then)();
    } cases[] = {
        {"poke, poll", [](const uint8_t*) { poke_video(10, 9); }, [] { poll_key(); }},
        {"run, clock", [](const uint8_t* r) { poke_video_string(20, r, 2); },
         [] { timer_seconds(); }},
        {"run, read", [](const uint8_t* r) { poke_video_string(30, r, 2); }, [] { read_word(1); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.store(run);
        // The count is taken after the store and before the poll, so the poll or read itself has
        // to move it; a change counted by the store alone would not pass.
        uint32_t before = m->change_count.load();
        c.then();
        EXPECT_NE(m->change_count.load(), before);
    }
    close_all_files();
}

TEST_F(console_paths, reads_across_the_read_ahead_give_the_file_then_zeros) {
    std::string folder = fresh_folder();
    ASSERT_NE(folder, "");
    std::string path = folder + "/bytes";
    std::string bytes;
    // The i / 251 term makes the pattern drift: bytes 256 or 65536 apart differ, so data served
    // from the wrong stretch of the file shows up.
    for (int i = 0; i < 70001; ++i) bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;
    open_binary(path, 1);
    // Sub-block sized reads up to a word that straddles 65536, then on past the end.
    std::string got;
    text block(255, ' ');
    // 257 blocks of 255 bytes make exactly 65535, so the rest read after the loop is empty and
    // must not move the file position.
    while (got.size() + 255 <= 65535) {
        read_bytes(1, block);
        got += block;
    }
    text rest(65535 - got.size(), ' ');
    read_bytes(1, rest);
    got += rest;
    // This word holds bytes 65535 and 65536 of the file, low byte first, so it is taken apart in
    // that order.
    int16_t word = read_word(1);
    got += static_cast<char>(word & 0xFF);
    got += static_cast<char>((word >> 8) & 0xFF);
    // 65537 bytes are read by now, leaving 4464; the other 36 of the 4500 lie past the end and
    // must come back as zeros.
    text tail(4500, ' ');
    read_bytes(1, tail);
    got += tail;
    ASSERT_EQ(got.size(), 70037u);
    EXPECT_EQ(got.substr(0, 70001), bytes);
    EXPECT_EQ(got.substr(70001), std::string(36, '\0'));
    close_all_files();
}

TEST_F(console_paths, text_written_again_is_drawn_again_wherever_its_pixels_were_touched) {
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(0xA000);
    auto write_at_top = [](int colour) {
        set_color(colour);
        locate(1, 1);
        write_item("AB");
    };
    write_at_top(14);
    // The top eight pixel rows hold the whole line of text, background included, and serve as the
    // reference for each redraw.
    std::vector<uint8_t> drawn(m->frame_buffer, m->frame_buffer + 320 * 8);
    struct {
        const char* name;
        void (*touch)(machine*);
    } cases[] = {
        {"a poke", [](machine*) { poke_video(3 * 320 + 2, 99); }},
        {"a run of pokes",
         [](machine*) {
             const uint8_t run[4] = {99, 99, 99, 99};
             poke_video_string(5 * 320 + 6, run, 4);
         }},
        {"a box", [](machine*) { fill_box(0, 0, 3, 3, 99); }},
        {"another program",
         [](machine* hw) {
             hw->frame_buffer[7 * 320 + 9] = 99;
             hw->change_count.fetch_add(1);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The touch spoils pixels inside the two letters' cells, and the write after it must
        // restore them, which also gives the next case an intact start.
        c.touch(m);
        write_at_top(14);
        EXPECT_EQ(std::vector<uint8_t>(m->frame_buffer, m->frame_buffer + 320 * 8), drawn);
    }
    uint32_t before = m->change_count.load();
    write_at_top(14);
    EXPECT_EQ(m->change_count.load(), before) << "the same text again changes nothing";
    write_at_top(12);
    EXPECT_NE(m->change_count.load(), before) << "in another colour it is drawn";
    // A pixel left in colour 14 would mean that part of the old text was skipped.
    EXPECT_EQ(std::count(m->frame_buffer, m->frame_buffer + 320 * 8, 14), 0);
}
