// kolikkari-drive --record: the whole run as an animated GIF, read back by
// giflib: the same bytes from the same script, every frame on the virtual
// clock's ticks, and the picture at each shot's time equal to the shot laid
// out on 640 x 480; the file refused before the program starts, kept when a
// line fails, gone when the program never started.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "giflib_frames.h"
#include "giflib_memory.h"
#include "png_read.h"
#include "program_runner.h"

// Without a title picture rahvik starts on its warning in 13h (the viewer's
// message in the text mode lasts no time on the clock); the key brings the
// welcome in 12h.
static const char* three_modes = "run 0.8\n"
                                 "shot warning\n"
                                 "key Enter\n"
                                 "until \"Paina jotain nappia niin\"\n"
                                 "run 2\n"
                                 "shot welcome\n";

static run_result record(const std::string& folder, const std::string& options,
                         const std::string& script = "test.drive") {
    return run_in(folder, "'" + build_path("kolikkari-drive") + "' " + options + " " + script +
                              " '" + build_path("rahvik") + "'");
}

// The shot laid out as the recording lays every mode out: each picture dot
// takes the screen dot under its centre, text cells their first eight dots.
static std::vector<uint32_t> laid_out(const indexed_picture& shot) {
    std::vector<uint32_t> out(640 * 480);
    bool text = shot.width == 720;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int sx = text ? x / 8 * 9 + x % 8 : static_cast<int>((x + 0.5) * shot.width / 640);
            int sy = static_cast<int>((y + 0.5) * shot.height / 480);
            const palette_colour& c = shot.palette[shot.pixels[sy * shot.width + sx]];
            out[y * 640 + x] =
                static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
        }
    return out;
}

struct frames {
    std::vector<std::vector<uint32_t>> pictures; // after each frame
    std::vector<int> starts;                     // hundredths from the first
    int end = 0;
};

static frames compose_all(const std::string& bytes) {
    frames f;
    giflib_memory reader{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
    EXPECT_NE(gif, nullptr);
    if (!gif) return f;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<uint32_t> canvas(640 * 480, 0xFF000000);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        draw_gif_frame(gif, i, canvas);
        f.pictures.push_back(canvas);
        f.starts.push_back(f.end);
        f.end += control.DelayTime;
    }
    DGifCloseFile(gif, &error);
    return f;
}

// The picture shown at time t: the last frame that started by then.
static const std::vector<uint32_t>& shown_at(const frames& f, int t) {
    size_t i = 0;
    while (i + 1 < f.starts.size() && f.starts[i + 1] <= t) ++i;
    return f.pictures[i];
}

// The time of day after k ticks, in hundredths (the PC's 65536 / 1193182 s a tick).
static int hundredths_after(long long k) {
    return static_cast<int>(k * 65536 * 100 / 1193182);
}

TEST(record, a_script_makes_the_same_gif_every_time_and_each_shot_is_in_it) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", three_modes);
    run_result first = record(folder, "--shots . --record first.gif");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    run_result second = record(folder, "--record second.gif");
    ASSERT_EQ(second.exit_code, 0) << second.err;
    std::string bytes = read_file(folder + "/first.gif");
    EXPECT_TRUE(bytes == read_file(folder + "/second.gif")) << "the same bytes";

    frames f = compose_all(bytes);
    ASSERT_GE(f.pictures.size(), 3u);
    // Every frame starts on a tick of the virtual clock.
    for (int start : f.starts) {
        long long k = (static_cast<long long>(start) * 1193182 + 6553599) / 6553600;
        EXPECT_EQ(hundredths_after(k), start) << "a frame at " << start << " hundredths";
    }
    // The warning's shot after 15 ticks (half way through a blink): the key
    // of the same tick brings the welcome at that time, so the warning is
    // what shows just before. The
    // welcome's shot at the end, shown until the run ends.
    indexed_picture warning, welcome;
    ASSERT_TRUE(read_indexed_png((folder + "/warning.png").c_str(), &warning));
    ASSERT_TRUE(read_indexed_png((folder + "/welcome.png").c_str(), &welcome));
    EXPECT_EQ(warning.width, 320);
    EXPECT_EQ(welcome.width, 640);
    EXPECT_TRUE(shown_at(f, hundredths_after(15) - 1) == laid_out(warning));
    EXPECT_TRUE(f.pictures.back() == laid_out(welcome));
    EXPECT_GE(f.end - f.starts.back(), 200) << "the welcome stays for the last 2 s";
}

TEST(record, a_file_it_cannot_write_is_refused_before_the_program_starts) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "run 36000\n");
    run_result r = record(folder, "--record no/such/folder.gif");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kolikkari-drive: --record no/such/folder.gif: No such file or directory\n");
    // A program that never starts leaves no file behind.
    run_result none = run_in(folder, "'" + build_path("kolikkari-drive") +
                                         "' --record gone.gif test.drive ./no-such-program");
    EXPECT_EQ(none.exit_code, 2);
    struct stat info;
    EXPECT_NE(stat((folder + "/gone.gif").c_str(), &info), 0);
}

TEST(record, a_line_that_fails_keeps_the_recording_up_to_it) {
    std::string folder = fresh_folder();
    write_file(folder + "/test.drive", "run 2\nmode 12h\n");
    run_result r = record(folder, "--record failed.gif");
    EXPECT_EQ(r.exit_code, 1);
    frames f = compose_all(read_file(folder + "/failed.gif"));
    ASSERT_FALSE(f.pictures.empty());
    EXPECT_GE(f.end, 200);
}
