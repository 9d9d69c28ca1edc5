// The real tauluri inside tmux (a server of the test's own): what it asks
// and draws leaves no trace in the pane's title once it has ended.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "pty_terminal.h"

namespace fs = std::filesystem;

static const std::string build_dir = KOLIKKARI_BUILD_DIR;

// What a command prints, its last newline dropped.
static std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(terminal_multiplexer, tmux_keeps_its_pane_title_after_a_run) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    fs::path folder = fs::current_path() / "terminal-multiplexer";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif");
    std::string tmux = "tmux -S '" + (folder / "socket").string() + "' -f /dev/null ";
    std::string run = "cd '" + folder.string() +
                      "' && env -u DISPLAY -u WAYLAND_DISPLAY KOLIKKARI_FRONT_END=terminal '" +
                      build_dir + "/tauluri'; echo ended; sleep 60";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 100 -y 30 \"" + run + "\"").c_str()), 0);
    std::string before = output_of(tmux + "display -p '#{pane_title}'");
    auto pane = [&] { return output_of(tmux + "capture-pane -p"); };
    auto wait_for = [&](const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    bool drawn = wait_for("▀") || wait_for("▄");
    std::string title_during = output_of(tmux + "display -p '#{pane_title}'");
    std::system((tmux + "send-keys ' '").c_str());
    bool ended = wait_for("ended");
    std::string after = output_of(tmux + "display -p '#{pane_title}'");
    std::system((tmux + "kill-server 2>/dev/null").c_str());
    EXPECT_TRUE(drawn) << "the title never showed";
    EXPECT_TRUE(ended) << "tauluri did not end";
    EXPECT_EQ(title_during, before);
    EXPECT_EQ(after, before);
}

// GNU screen shows an APC string as the window's hardstatus, tmux as the
// pane's title (also through ssh, where only TERM tells), and the Linux
// console prints it: the kitty query goes only to other terminals.
TEST(terminal_multiplexer, the_kitty_query_goes_to_no_multiplexer_nor_console) {
    const struct {
        std::vector<std::string> environment;
        bool asked;
    } cases[] = {
        {{"TERM=screen"}, false},
        {{"TERM=screen.xterm-256color", "STY=1.pts-0.host"}, false},
        {{"TERM=tmux-256color"}, false},
        {{"TERM=xterm-256color", "TMUX=/tmp/tmux-0/default,1,0"}, false},
        {{"TERM=linux"}, false},
        {{"TERM=xterm-256color"}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.environment[0] + (c.environment.size() > 1 ? " " + c.environment[1] : ""));
        fs::path folder = fs::current_path() / "terminal-multiplexer" / "query";
        fs::create_directories(folder);
        fs::copy_file(build_dir + "/rahvik.gif", folder / "rahvik.gif",
                      fs::copy_options::overwrite_existing);
        pty_terminal t(100, 30, answers::plain);
        std::vector<std::string> e = c.environment;
        e.push_back("KOLIKKARI_FRONT_END=terminal");
        t.start(build_dir + "/tauluri", folder.string(), e);
        t.pump_until([&] { return t.shows("▀") || t.shows("█"); }, 10000);
        EXPECT_EQ(t.output.find("\x1b_G") != std::string::npos, c.asked);
        t.send("\x1b\x11");
        EXPECT_TRUE(t.wait_for_end(10000));
    }
}
