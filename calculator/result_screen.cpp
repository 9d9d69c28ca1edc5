// The euro amount, blinking until two key presses, and the again prompt.
#include "rahvik.h"

constexpr float euro_rate = 5.94573f; // marks to the euro
constexpr int key_presses = 2;
constexpr int blank_overhang = 4; // columns the amount's blank covers past the amount
static const text amount_picture = "###.# EUR";
static const text amount_blank = blank_of(amount_picture) + text(blank_overhang, ' ');

static float blink_mark; // start of the amount's blink cycle

void show_result() {
    set_color(color_yellow);
    print_line(" Antamasi summa on euroina:");
    print_line(" (tulos vilkkuu alla)");
    blink_mark = timer_seconds();
    for (int key_press = 1; key_press <= key_presses; ++key_press) {
        do {
            set_color(color_brown);
            float elapsed = elapsed_since(blink_mark);
            locate(7, 15);
            if (elapsed < 0.1f)
                print_using_line(amount_picture, price / euro_rate);
            else
                print_line(amount_blank);
            if (elapsed_since(blink_mark) > 1) blink_mark = timer_seconds();
            key = poll_key();
        } while (key.empty());
    }
}

bool ask_again() {
    clear_screen();
    print_line("Etk\x94 laske en\x84\x84 vai kuinka?");
    print_line(" (valitse 1 tai 2)");
    do key = poll_key();
    while (key != "1" && key != "2");
    return key == "1";
}
