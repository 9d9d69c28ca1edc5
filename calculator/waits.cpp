// The waits every screen uses: busy loops on the clock and the keyboard.
#include "rahvik.h"

constexpr float seconds_per_day = 86400;
constexpr int flush_polls = 100;

// A reading after midnight is smaller than a mark before it: add the day.
float elapsed_since(float mark) {
    float elapsed = timer_seconds() - mark;
    if (elapsed < 0) elapsed += seconds_per_day;
    return elapsed;
}

void wait_elapsed(float seconds) {
    float start_mark = timer_seconds();
    while (!(elapsed_since(start_mark) > seconds)) {
    }
}

void flush_keys() {
    for (int flush_count = 0; flush_count < flush_polls; ++flush_count) key = poll_key();
}

void wait_key() {
    do key = poll_key();
    while (key.empty());
}
