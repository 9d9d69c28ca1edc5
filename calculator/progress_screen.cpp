// The mock preparation and the 20-second progress bar.
#include "rahvik.h"

constexpr float bar_left = 352;
// Over bar_seconds this covers 9.8 * 20 = 196 pixels, the inner width from 352 to 548.
constexpr float bar_speed = 9.8f; // pixels a second
constexpr float bar_seconds = 20;

constexpr int current_color = -1; // fill_box in the colour set last

static float bar_mark; // when the bar started

void show_preparation() {
    print_line("");
    print_line("Odota. Kone valmistelee");
    print_line(" laskuoperaatiota... ");
    wait_elapsed(5);
    print_line("");
    print_line("");
    print_line("No niin. Paina jotain nappia, niin kone");
    print_line("laskee, mit\x84 antamasi summa on euroina.");
    // Drops keys pressed during the wait above, so that they do not answer the prompt.
    flush_keys();
    wait_key();
}

void show_progress() {
    clear_screen();
    set_screen_mode(video_mode::mode_12h);
    set_color(color_yellow);
    locate(24, 50);
    print_line("Laskenta k\x84ynniss\x84...");
    set_color(color_light_cyan);
    fill_box(350, 400, 550, 420, current_color);
    set_color(color_black);
    fill_box(352, 402, 548, 418, current_color);
    bar_mark = timer_seconds();
    do {
        set_color(color_light_red);
        // The length follows the clock, not the number of passes, so drawing speed does not change
        // it: after 10 seconds x is 98 + 352 = 450.
        float x = elapsed_since(bar_mark) * bar_speed + bar_left;
        fill_box(352, 402, x, 418.0f, current_color);
    } while (!(elapsed_since(bar_mark) > bar_seconds));
    // Frame and bar are drawn once more at full width, as the last pass may have stopped short of
    // 548.
    set_color(color_light_cyan);
    fill_box(350, 400, 550, 420, current_color);
    set_color(color_light_red);
    fill_box(352, 402, 548, 418, current_color);
    clear_screen();
    set_screen_mode(video_mode::mode_13h);
    wait_elapsed(5);
}
