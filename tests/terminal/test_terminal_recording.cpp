// Ctrl-F6 on the terminal: the real rahvik on a pseudo-terminal records from
// the title to the warning into the pictures folder, and the GIF is read back
// with giflib.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include "giflib_frames.h"
#include "pty_terminal.h"

namespace fs = std::filesystem;

static const std::string build_dir = KOLIKKARI_BUILD_DIR;

static GifFileType* slurped(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif && DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return nullptr;
    }
    return gif;
}

TEST(terminal_recording, ctrl_f6_twice_records_the_title_and_the_warning) {
    fs::path folder = fs::current_path() / "terminal-runs" / "recording";
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
    std::string home = (folder / "home").string();
    pty_terminal t(100, 30, answers::plain);
    t.start(build_dir + "/rahvik", folder.string(),
            {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal",
             "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"});
    ASSERT_TRUE(t.wait_for("▀", 10000));
    t.pump_for(300);
    const std::string ctrl_f6 = "\x1b[17;5~"; // xterm's
    t.send(ctrl_f6);
    auto started = std::chrono::steady_clock::now();
    t.pump_for(700);
    t.send(" ");
    ASSERT_TRUE(t.wait_for("File allocation table overloaded.", 10000));
    t.pump_for(500);
    t.send(ctrl_f6);
    auto stopped = std::chrono::steady_clock::now();
    // Long enough that a recording that went on to the end would show it.
    t.pump_for(1500);
    EXPECT_LT(t.exit_status, 0) << "Ctrl-F6 is no key of the program's";
    t.send("\x1b\x11");
    ASSERT_TRUE(t.wait_for_end(10000));

    fs::path pictures = fs::path(home) / "Pictures" / "Kolikkari";
    std::vector<fs::path> made;
    if (fs::is_directory(pictures))
        for (auto& entry : fs::directory_iterator(pictures)) made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    std::string name = made[0].filename().string();
    EXPECT_EQ(name.rfind("kolikkari-", 0), 0u) << name;
    EXPECT_EQ(made[0].extension(), ".gif");
    // Said on standard error once the terminal was given back.
    size_t left = t.output.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(
        t.output.find("rahvik: recording saved as " + made[0].string() + " (640 x 480, ", left),
        std::string::npos)
        << t.output.substr(left);

    GifFileType* gif = slurped(made[0].string());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    // The title, then the warning drawn over it (a few frames while it comes).
    ASSERT_GE(gif->ImageCount, 2);
    int hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_GT(control.DelayTime, 0) << "frame " << i;
        hundredths += control.DelayTime;
    }
    int between = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(stopped - started).count() / 10);
    EXPECT_NEAR(hundredths, between, 30);

    // The first frame is the whole title picture, the GIF rahvik shows, laid
    // out as 13h is: each dot doubled across, each picture row the screen row
    // under its centre; the colours as the PC's 6 bits a component keep them.
    const SavedImage& first = gif->SavedImages[0];
    EXPECT_EQ(first.ImageDesc.Left, 0);
    EXPECT_EQ(first.ImageDesc.Top, 0);
    EXPECT_EQ(first.ImageDesc.Width, 640);
    EXPECT_EQ(first.ImageDesc.Height, 480);
    std::vector<uint32_t> picture(640 * 480, 0);
    draw_gif_frame(gif, 0, picture);
    GifFileType* title = slurped(build_dir + "/rahvik.gif");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->SWidth, 320);
    ASSERT_EQ(title->SHeight, 200);
    std::vector<uint32_t> original(320 * 200, 0);
    draw_gif_frame(title, 0, original);
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int row = static_cast<int>((y + 0.5) * 200 / 480);
            uint32_t want = original[static_cast<size_t>(row * 320 + x / 2)];
            uint32_t got = picture[static_cast<size_t>(y * 640 + x)];
            for (int shift : {16, 8, 0})
                if (std::abs(static_cast<int>(want >> shift & 0xFF) -
                             static_cast<int>(got >> shift & 0xFF)) > 3) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0);
    int error = 0;
    DGifCloseFile(title, &error);
    DGifCloseFile(gif, &error);
}

TEST(terminal_recording, a_corner_says_rec_while_it_records_and_nothing_stays) {
    // The title and the warning as cells (13h on libvterm's double-width
    // lines) and as sixels: the corner the PC's screen leaves free says REC
    // from the first Ctrl-F6 to the second, over changing screens.
    const struct {
        answers answer;
        const char* name;
    } cases[] = {{answers::plain, "plain"}, {answers::sixel, "sixel"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = fs::current_path() / "terminal-runs" / (std::string("mark-") + c.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
        std::string home = (folder / "home").string();
        pty_terminal t(100, 30, c.answer);
        t.start(build_dir + "/rahvik", folder.string(),
                {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal",
                 "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"});
        ASSERT_TRUE(
            t.pump_until([&] { return t.output.find("\x1b[2J") != std::string::npos; }, 10000));
        t.pump_for(1000);
        auto marked = [&] {
            return t.row_text(0).find("REC") != std::string::npos ||
                   t.row_text(t.rows - 1).find("REC") != std::string::npos;
        };
        EXPECT_FALSE(marked()) << "a mark before any recording";
        const std::string ctrl_f6 = "\x1b[17;5~";
        t.send(ctrl_f6);
        EXPECT_TRUE(t.pump_until(marked, 3000)) << "no mark on the title";
        // The mark is in its corner, at the right end.
        int row = t.row_text(0).find("REC") != std::string::npos ? 0 : t.rows - 1;
        std::string text = t.row_text(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        EXPECT_EQ(text.size() >= 4 ? text.substr(text.size() - 4) : text, " REC") << text;
        t.send(" ");
        if (c.answer == answers::plain) {
            EXPECT_TRUE(t.wait_for("File allocation table overloaded.", 10000));
        }
        t.pump_for(1500);
        EXPECT_TRUE(marked()) << "no mark on the warning";
        t.send(ctrl_f6);
        EXPECT_TRUE(t.pump_until([&] { return !marked(); }, 3000)) << "the mark stayed";
        t.send("\x1b\x11");
        ASSERT_TRUE(t.wait_for_end(10000));
        EXPECT_FALSE(t.shows("REC")) << "left behind after the end";
    }
}
