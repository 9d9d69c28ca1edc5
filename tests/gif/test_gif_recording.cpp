// Whole recordings read back by giflib, frame by frame: the count, each delay,
// and the picture the frames compose after each one against the screen as
// the machine renders it, laid out on 640 x 480 by a plain reference; and the
// first frame as the viewer's own decoder shows it.
#include <cstring>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gif_recording.h"
#include "giflib_frames.h"
#include "giflib_memory.h"
#include "machine_in_mode.h"
#include "palette.h"
#include "viewer_fixture.h"

// ---------------------------------------------------------------- screens

static void write_text(machine& m, int row, int column, const char* words, uint8_t attribute) {
    for (int i = 0; words[i]; ++i) {
        m.text_cells[row][column + i][0] = static_cast<uint8_t>(words[i]);
        m.text_cells[row][column + i][1] = attribute;
    }
}

static screen_image rendered(const machine& m) {
    screen_image image;
    render_screen(m, image);
    return image;
}

// 6 bits to 8 by repeating the top bits below, as VGA-to-RGB converters do.
static uint32_t wide(uint8_t c) {
    return static_cast<uint32_t>(c << 2 | c >> 4);
}

// The reference layout: each picture dot takes the source dot under its
// centre; text cells give their first eight dots across.
static std::vector<uint32_t> expected_picture(const screen_image& s) {
    std::vector<uint32_t> out(640 * 480);
    bool cells = s.width == 720 && s.height == 400;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int sx = cells ? x / 8 * 9 + x % 8 : static_cast<int>((x + 0.5) * s.width / 640);
            int sy = static_cast<int>((y + 0.5) * s.height / 480);
            const uint8_t* c = s.palette[s.pixels[sy * s.width + sx]];
            out[y * 640 + x] = wide(c[0]) << 16 | wide(c[1]) << 8 | wide(c[2]);
        }
    return out;
}

// ---------------------------------------------------------------- giflib

struct read_gif {
    GifFileType* gif = nullptr;
    std::string bytes;
    giflib_memory reader{&bytes};
    explicit read_gif(std::string b) : bytes(std::move(b)) {
        int error = 0;
        gif = DGifOpen(&reader, read_from_memory, &error);
        EXPECT_NE(gif, nullptr);
        if (gif) {
            EXPECT_EQ(DGifSlurp(gif), GIF_OK) << gif->Error;
        }
    }
    ~read_gif() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

static int delay_of(GifFileType* gif, int i) {
    GraphicsControlBlock control;
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << i;
    return control.DelayTime;
}

// ---------------------------------------------------------------- recordings

// Every kind of change a conversion makes: a cell of text, the same screen
// again, a mode switch, two screens at one time, two far dots, a colour that
// the first table lacks, colours that it holds, 12h, and a still longer than
// one delay can hold.
TEST(recording, giflib_reads_every_frame_with_its_delay_and_composes_each_screen) {
    std::vector<screen_image> screens;
    auto cells = new_machine(video_mode::text);
    blank_text_cells(*cells);
    write_text(*cells, 2, 4, "KOLIKKARI", 0x1E);
    screens.push_back(rendered(*cells));
    cells->text_cells[2][5][0] = 'A';
    screens.push_back(rendered(*cells));
    auto vga = new_machine(video_mode::mode_13h);
    for (int i = 0; i < 64000; ++i) vga->frame_buffer[i] = static_cast<uint8_t>(i / 320 + i % 7);
    screen_image replaced = rendered(*vga);
    for (int i = 0; i < 64000; ++i) vga->frame_buffer[i] = static_cast<uint8_t>(i % 320 / 2);
    screens.push_back(rendered(*vga));
    vga->frame_buffer[321] = 200;
    vga->frame_buffer[63998] = 201;
    screens.push_back(rendered(*vga));
    vga->dac[3][0] = 1, vga->dac[3][1] = 2, vga->dac[3][2] = 3; // no such colour in 13h's table
    screens.push_back(rendered(*vga));
    std::memcpy(vga->dac[3], standard_colors[3], 3);
    std::swap(vga->dac[5], vga->dac[6]);
    screens.push_back(rendered(*vga));
    auto mode12 = new_machine(video_mode::mode_12h);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            mode12->mode12_pixels[y][x] = static_cast<uint8_t>((x / 40 + y / 30) % 16);
    screens.push_back(rendered(*mode12));

    gif_recording r;
    record_screen(r, screens[0], 1000);
    record_screen(r, screens[1], 1055);
    record_screen(r, screens[1], 1110); // the same screen: no frame
    record_screen(r, replaced, 1120);
    record_screen(r, screens[2], 1120); // the same time: replaces it
    record_screen(r, screens[3], 1300);
    record_screen(r, screens[4], 1400);
    record_screen(r, screens[5], 1500);
    record_screen(r, screens[6], 1600);
    end_recording(r, 101600);
    EXPECT_TRUE(close_recording(r));
    const int delays[] = {55, 65, 180, 100, 100, 100, 65535, 34465};
    const int shows[] = {0, 1, 2, 3, 4, 5, 6, 6}; // the screen after each frame

    read_gif read(r.bytes);
    GifFileType* gif = read.gif;
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    EXPECT_NE(read.bytes.find("NETSCAPE2.0\x03\x01"), std::string::npos) << "loops for ever";
    ASSERT_EQ(gif->ImageCount, 8);
    EXPECT_EQ(r.frames, 8u);
    const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
    EXPECT_EQ(first.Width * first.Height, 640 * 480) << "the first frame is whole";
    std::vector<uint32_t> canvas(640 * 480, 0xFF000000);
    for (int i = 0; i < gif->ImageCount; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(delay_of(gif, i), delays[i]);
        draw_gif_frame(gif, i, canvas);
        std::vector<uint32_t> expected = expected_picture(screens[shows[i]]);
        size_t wrong = 0;
        while (wrong < canvas.size() && canvas[wrong] == expected[wrong]) ++wrong;
        EXPECT_EQ(wrong, canvas.size())
            << "first wrong pixel at " << wrong % 640 << ", " << wrong / 640 << ": " << std::hex
            << canvas[wrong] << " instead of " << expected[wrong];
    }
    // Only the rectangle that changed is stored: inside the one cell, the two
    // far dots' span; the new colour brings a table of its own, colours the
    // first table holds need none.
    const GifImageDesc& cell = gif->SavedImages[1].ImageDesc;
    EXPECT_GE(cell.Left, 5 * 8);
    EXPECT_LE(cell.Left + cell.Width, 6 * 8);
    EXPECT_GE(cell.Top, 2 * 16 * 480 / 400);
    EXPECT_LE(cell.Top + cell.Height, 3 * 16 * 480 / 400);
    // Dot (1, 1) is picture rows 2 to 4, columns 2 and 3; (318, 199) rows
    // 478 and 479, columns 636 and 637.
    const GifImageDesc& dots = gif->SavedImages[3].ImageDesc;
    EXPECT_EQ(std::vector<int>({dots.Left, dots.Top, dots.Width, dots.Height}),
              std::vector<int>({2, 2, 636, 478}));
    GraphicsControlBlock control;
    DGifSavedExtensionToGCB(gif, 3, &control);
    EXPECT_NE(control.TransparentColor, NO_TRANSPARENT_COLOR) << "two dots in a large span";
    EXPECT_LT(read.bytes.size(), 200000u);
    EXPECT_NE(gif->SavedImages[4].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(gif->SavedImages[5].ImageDesc.ColorMap, nullptr);
}

TEST(recording, the_same_screens_at_the_same_times_make_the_same_bytes) {
    auto vga = new_machine(video_mode::mode_13h);
    gif_recording a, b;
    for (gif_recording* r : {&a, &b}) {
        for (int step = 0; step < 20; ++step) {
            vga->frame_buffer[step * 1000 + 5] = static_cast<uint8_t>(step + 40);
            record_screen(*r, rendered(*vga), static_cast<uint64_t>(step) * 6);
        }
        end_recording(*r, 200);
        std::memset(vga->frame_buffer, 0, sizeof vga->frame_buffer);
    }
    EXPECT_EQ(a.frames, 20u);
    EXPECT_TRUE(a.bytes == b.bytes);
}

TEST(recording, without_a_screen_it_is_one_black_frame) {
    gif_recording r;
    end_recording(r, 0);
    read_gif read(r.bytes);
    ASSERT_NE(read.gif, nullptr);
    ASSERT_EQ(read.gif->ImageCount, 1);
    EXPECT_EQ(delay_of(read.gif, 0), 1);
}

// A regular file that cannot be finished is removed; a device is left as it is.
TEST(recording, a_file_that_cannot_be_written_is_removed_and_says_why) {
    std::string folder = fresh_folder(), path = folder + "/x.gif";
    auto vga = new_machine(video_mode::mode_13h);
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device" : "a file");
        gif_recording r;
        ASSERT_TRUE(open_recording(r, device ? "/dev/full" : path));
        if (!device) {
            // The file as made, its writes going where there is no room.
            std::fclose(r.file);
            r.file = std::fopen("/dev/full", "we");
            ASSERT_NE(r.file, nullptr);
        }
        record_screen(r, rendered(*vga), 0);
        end_recording(r, 10);
        EXPECT_FALSE(close_recording(r));
        EXPECT_EQ(errno, ENOSPC);
        struct stat info;
        EXPECT_EQ(stat(path.c_str(), &info), -1) << "the file is removed";
        ASSERT_EQ(stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device stays";
    }
    gif_recording missing;
    EXPECT_FALSE(open_recording(missing, folder + "/no/such/folder/x.gif"));
}

// ---------------------------------------------------------------- the viewer

using viewer_reads = viewer_test;

// The viewer shows the first frame's top left 320 x 200 (the rest is wider
// and taller than its screen) with the first table in its colour registers.
TEST_F(viewer_reads, the_first_frame_as_the_viewers_decoder_shows_it) {
    auto vga = new_machine(video_mode::mode_13h);
    for (int i = 0; i < 64000; ++i)
        vga->frame_buffer[i] = static_cast<uint8_t>((i % 320) * (i / 320) / 37);
    vga->dac[9][0] = 33;
    screen_image first = rendered(*vga);
    gif_recording r;
    record_screen(r, first, 0);
    vga->frame_buffer[0] = 1;
    record_screen(r, rendered(*vga), 10);
    end_recording(r, 20);
    decode(r.bytes);
    EXPECT_EQ(m->mode, video_mode::mode_13h);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int sy = static_cast<int>((y + 0.5) * 200 / 480);
            ASSERT_EQ(pixel(x, y), first.pixels[sy * 320 + x / 2]) << x << ", " << y;
        }
    EXPECT_EQ(std::memcmp(m->dac, first.palette, sizeof m->dac), 0);
}
