// tauluri: shows the title picture rahvik.gif in mode 13h until a key is
// pressed. One main routine: the picture, the key wait, the end.
#include "console.h"
#include "program_entry.h"
#include "program_options.h"
#include "show_picture.h"

// rahvik.gif, or the picture named on the command line, which is never
// created: it was there when the command line was read.
static const char* picture_name = "rahvik.gif";
static bool picture_named = false;

static void tauluri() {
    show_picture(picture_name, !picture_named);
    while (poll_key().empty()) {
    }
    end_program();
}

int main(int argc, char** argv) {
    const char* file;
    if (int status = read_program_options("tauluri", argc, argv, &file); status >= 0) return status;
    if (file) picture_name = file;
    picture_named = file != nullptr;
    return run_console_program("TAULURI", tauluri);
}
