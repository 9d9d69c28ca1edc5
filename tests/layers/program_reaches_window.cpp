// A program that reaches for a front end must not compile.
#include "console.h"
#include "window.h"

int main() {
    window_front_end.close();
    return 0;
}
