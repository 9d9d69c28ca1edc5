// The price screen: a price from 5 to 86 marks, a fraction "rounded" away.
#include <cmath>

#include "rahvik.h"

constexpr float lowest_price = 5;
constexpr float highest_price = 86;
constexpr float rounding_loss = -3;

void enter_price() {
    for (;;) {
        set_color(color_red);
        clear_screen();
        set_screen_mode(video_mode::mode_13h);
        print_line("Nyt voit antaa hinnan markkoina.");
        print_line(" Anna hinta v\x84lilt\x84 5 - 86 markkaa.");
        price = input_number("");
        // Both bounds are accepted. A price outside them waits for a key, then starts again from a
        // cleared screen.
        if (price < lowest_price || price > highest_price) {
            print_line("UUSIKSI!");
            wait_key();
            continue;
        }
        float whole = std::floor(price);
        // A price without a fraction is kept as typed and skips the message and the wait.
        if (whole == price) return;
        print_line("Kone py\x94rist\x84\x84 antamasi hinnan");
        print_line("kokonaislukuihin. Odota hetki...");
        wait_elapsed(10);
        print_line("");
        print_line("Kone sai py\x94ristetyksi hinnaksi");
        // 20.5 becomes 20 - 3 = 17, while 6.5 becomes 3, which the next line raises to 5.
        price = whole + rounding_loss;
        if (price < lowest_price) price = lowest_price;
        print_number(price);
        print_line("markkaa.");
        return;
    }
}
