// A program that reaches for a front end must not compile.
#include "console.h"
#include "window.h"

int main() {
    close_window_front_end();
    return 0;
}
