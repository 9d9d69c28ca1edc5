// tauluri: shows the title picture rahvik.gif in mode 13h until a key is
// pressed. One main routine: the picture, the key wait, the end.
#include "console.h"
#include "program_entry.h"
#include "show_picture.h"

constexpr const char* picture_name = "rahvik.gif";

static void tauluri() {
    show_picture(picture_name);
    while (poll_key().empty()) {
    }
    end_program();
}

int main() {
    return run_console_program("TAULURI", tauluri);
}
