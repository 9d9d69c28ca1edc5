// A program that reaches for the machine block must not compile.
#include "console.h"
#include "machine.h"

int main() {
    return sizeof(machine) > 0 ? 0 : 1;
}
