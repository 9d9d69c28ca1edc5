// The two screens shown once a run: the blinking mock warning and the welcome.
#include "rahvik.h"

static float blink_mark; // start of the warning's blink cycle

// The warning's lines below the four empty ones; the blank half of the cycle
// writes each as blanks of its own length.
static const text warning_lines[] = {
    " File allocation table overloaded.",
    " Continue anyway?",
    "",
    "     (suom: paina jotain nappia)",
};

void show_warning() {
    clear_screen();
    set_screen_mode(video_mode::mode_13h);
    blink_mark = timer_seconds();
    for (;;) {
        locate(1, 1);
        float elapsed = elapsed_since(blink_mark);
        for (int i = 0; i < 4; ++i) print_line("");
        if (elapsed < 0.5f)
            for (const text& line : warning_lines) print_line(line);
        else
            for (const text& line : warning_lines) print_line(blank_of(line));
        if (elapsed_since(blink_mark) > 1) blink_mark = timer_seconds();
        key = poll_key();
        if (!key.empty()) return;
    }
}

// The welcome texts, each followed by the wait before the next.
static const char* const welcome_lines[] = {
    "      Tervetuloa t\x84m\x84n Kolikkari-ohjelman pariin.",
    "     T\x84m\x84 ohjelma paikkaa el\x84m\x84ss\x84si suuren aukon.",
    "     T\x84ll\x84 ohjelmalla voit muuttaa markkoja euroiksi.",
    "       T\x84m\x84 on hyv\x84 ohjelma.",
    "       T\x84m\x84n ohjelman nimi on Kolikkari.",
    "      Paina jotain nappia niin ohjelma k\x84ynnistyy.",
};

void show_welcome() {
    clear_screen();
    set_screen_mode(video_mode::mode_12h);
    set_color(color_brown);
    locate(1, 5);
    print_line(welcome_lines[0]);
    for (int i = 1; i < 6; ++i) {
        wait_elapsed(5);
        print_line("");
        print_line(welcome_lines[i]);
    }
    flush_keys();
    wait_key();
}
