// Numeric entry: placeholder until it lands.
#include "console.h"

float input_number(const text&) {
    fail("Unprintable error");
}
