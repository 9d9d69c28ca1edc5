// libFuzzer target: any bytes as rahvik.gif, through tauluri's own steps
// (show_picture: the reader, the colour table and the decoder) onto an
// in-process machine. A format message or a run-time error ends one input;
// nothing may crash or leave an array.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "console.h"
#include "fuzz_machine.h"
#include "palette.h"
#include "program_life.h"
#include "program_run.h"
#include "show_picture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_fuzz_machine("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_fuzz_picture(data, size);
    // The mode stays 13h, so the colour table is the mode's again only by hand:
    // each input starts from the same registers.
    load_default_palette(*the_machine, video_mode::mode_13h);
    try {
        show_picture(fuzz_picture);
        end_program();
    } catch (const program_exit&) {
    } catch (const console_error&) {
        close_all_files();
        restore_startup_mode();
    }
    return 0;
}
