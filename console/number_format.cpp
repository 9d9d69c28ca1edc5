// Number display: placeholder until it lands.
#include "console.h"

decimal_form decimal_digits(float) {
    fail("Unprintable error");
}
void print_number(float) {
    fail("Unprintable error");
}
void print_using_line(const text&, float) {
    fail("Unprintable error");
}
