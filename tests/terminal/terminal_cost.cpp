// terminal_cost BUILD_DIR OUT_DIR [SECONDS [plain|sixel|kitty [record]]]
// A measuring tool, run by hand, not a test: rahvik on a pseudo-terminal of
// 100 x 30 (read through libvterm, answering as a plain terminal, 24-bit
// colour, or as a sixel or kitty terminal), on the host's real clock, taken through every screen of
// a conversion. On each screen it counts, over SECONDS (default 5), the processor time of every
// process of the session (rahvik, its display thread, the viewer) as a share of one core, and the
// bytes the terminal received per second; then writes the screen's text to OUT_DIR/NAME.txt.
// With record, Ctrl-F6 records from the title to the end, into OUT_DIR/home's pictures folder.
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pty_terminal.h"

// Processor ticks of every process in session sid.
static long long session_ticks(pid_t sid) {
    long long total = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Fields after the name: state ppid pgrp session ... utime(12) stime(13).
        char state;
        long ppid, pgrp, session;
        unsigned long skip, utime, stime;
        if (std::sscanf(stat.c_str() + close + 2,
                        "%c %ld %ld %ld %lu %lu %lu %lu %lu %lu %lu %lu %lu", &state, &ppid, &pgrp,
                        &session, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &utime,
                        &stime) != 13)
            continue;
        if (session == sid) total += static_cast<long long>(utime + stime);
    }
    closedir(proc);
    return total;
}

// visible: a text of a blinking screen that the capture waits for.
static void measure(pty_terminal& t, const std::string& out_dir, const char* name, int seconds,
                    const char* visible = nullptr) {
    t.pump_for(300); // the screen settles
    long long ticks = session_ticks(t.pid);
    size_t bytes = t.output.size();
    t.pump_for(seconds * 1000);
    double cpu = static_cast<double>(session_ticks(t.pid) - ticks) /
                 static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds * 100;
    double rate = static_cast<double>(t.output.size() - bytes) / seconds;
    std::printf("%-10s cpu %5.2f %%  sent %8.0f bytes/s\n", name, cpu, rate);
    if (visible) t.wait_for(visible, 2000);
    std::ofstream text(out_dir + "/" + name + ".txt");
    for (const std::string& row : t.all_rows()) text << row << "\n";
}

static bool pictures = false;

// picture_ms: how long the text takes to come, waited for on a picture
// terminal, whose screens are pictures and cannot be read.
static void wait_for(pty_terminal& t, const char* text, int ms, int picture_ms = 1000) {
    if (pictures) {
        t.pump_for(picture_ms);
        return;
    }
    if (!t.wait_for(text, ms)) std::fprintf(stderr, "never showed: %s\n", text);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: terminal_cost BUILD_DIR OUT_DIR [SECONDS [plain|sixel|kitty [record]]]\n");
        return 2;
    }
    std::string build = argv[1], out = argv[2];
    int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(build + "/rahvik.gif", out + "/rahvik.gif",
                               std::filesystem::copy_options::overwrite_existing);
    std::string kind = argc > 4 ? argv[4] : "plain";
    answers answer = kind == "sixel"   ? answers::sixel
                     : kind == "kitty" ? answers::kitty
                                       : answers::plain;
    // On a picture terminal the screens are pictures: the texts are waited
    // for by time instead.
    pictures = answer != answers::plain;
    bool record = argc > 5 && std::string(argv[5]) == "record";
    std::string home = std::filesystem::absolute(out + "/home").string();
    std::filesystem::create_directories(home);
    pty_terminal t(100, 30, answer);
    t.start(build + "/rahvik", out,
            {"TERM=xterm-256color", "COLORTERM=truecolor", "KOLIKKARI_FRONT_END=terminal",
             "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"});
    wait_for(t, "▀", 10000);
    if (record) t.send("\x1b[17;5~"); // Ctrl-F6, as xterm sends it
    measure(t, out, "title", seconds);
    t.send(" ");
    wait_for(t, "File", 5000);
    measure(t, out, "warning", seconds, "File");
    t.send("\r");
    wait_for(t, "Tervetuloa", 5000);
    measure(t, out, "welcome", seconds);
    wait_for(t, "Paina jotain nappia niin", 40000, 26000 - 1000 * seconds);
    measure(t, out, "welcomed", seconds);
    t.send(" ");
    wait_for(t, "Nyt", 5000);
    measure(t, out, "price", seconds);
    t.send("4ä\r");
    wait_for(t, "Redo", 5000);
    measure(t, out, "refused", seconds);
    t.send("55.5\r");
    wait_for(t, "laskee,", 20000, 16000);
    measure(t, out, "ready", seconds);
    t.send("\r");
    wait_for(t, "Laskenta", 10000);
    measure(t, out, "progress", seconds);
    wait_for(t, "8.7 EUR", 40000, 26000 - 1000 * seconds);
    measure(t, out, "result", seconds, "8.7");
    t.send("ab");
    wait_for(t, "Etkö", 5000);
    measure(t, out, "again", seconds);
    t.send("2");
    t.wait_for_end(10000);
    std::ofstream end(out + "/end.txt");
    for (const std::string& row : t.all_rows()) end << row << "\n";
    std::printf("exit %d\n", t.exit_status);
    return t.exit_status == 0 ? 0 : 1;
}
