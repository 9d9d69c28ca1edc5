// The recorder's ten minutes: a front end that wakes late still gets a
// recording of exactly 600.0 s, with nothing from after its end, read back
// with giflib.
#include <filesystem>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "machine_in_mode.h"
#include "scoped_env.h"
#include "screen_recorder.h"

namespace fs = std::filesystem;

static void change_screen(machine& m, uint8_t colour) {
    m.frame_buffer[0] = colour;
    m.change_count.fetch_add(1);
}

TEST(screen_recorder, a_late_stop_ends_the_recording_at_ten_minutes) {
    fs::path home = fs::current_path() / "recorder-runs" / "late-stop";
    fs::remove_all(home);
    fs::create_directories(home);
    scoped_env set_home("HOME", home.string());
    scoped_env set_config("XDG_CONFIG_HOME", (home / ".config").string());
    int wake = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(wake, 0);

    auto m = new_machine(video_mode::mode_13h);
    const uint64_t start = 5000;
    screen_recorder r;
    ASSERT_TRUE(start_recording(r, *m, start, wake));
    change_screen(*m, 1);
    offer_screen(r, *m, start + 599000);
    // Woken 0.4 s and 0.7 s past the end: neither the screen nor the time
    // after the end belongs to the recording.
    change_screen(*m, 2);
    offer_screen(r, *m, start + 600400);
    stop_recording(r, start + 600700);
    shot_outcome outcome;
    ASSERT_TRUE(leave_recorder(r, start + 600700, 10000, &outcome));
    close(wake);
    ASSERT_TRUE(outcome.saved) << outcome.said;
    EXPECT_NE(outcome.said.find(" 600.0 s)"), std::string::npos) << outcome.said;

    fs::path folder = home / "Pictures" / "Kolikkari";
    ASSERT_TRUE(fs::is_directory(folder));
    auto entry = fs::directory_iterator(folder);
    ASSERT_NE(entry, fs::directory_iterator());
    int error = 0;
    GifFileType* gif = DGifOpenFileName(entry->path().c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 2) << "the title's screen and the one at 599 s";
    int hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        hundredths += control.DelayTime;
    }
    EXPECT_EQ(hundredths, 60000);
    DGifCloseFile(gif, &error);
}
