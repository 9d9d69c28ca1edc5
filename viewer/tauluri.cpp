// tauluri: placeholder until the picture viewer lands.
#include "console.h"

static void tauluri() {
    end_program();
}

int main() {
    return run_console_program("TAULURI", tauluri);
}
