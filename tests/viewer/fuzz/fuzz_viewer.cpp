// libFuzzer target: any bytes as rahvik.gif, through tauluri's own steps
// (show_picture: the reader, the colour table and the decoder) onto an
// in-process machine. A format message or a run-time error ends one input;
// nothing may crash or leave an array.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "console.h"
#include "palette.h"
#include "program_life.h"
#include "program_run.h"
#include "show_picture.h"

static std::string folder;
static std::string picture;

static void remove_picture() {
    std::remove(picture.c_str());
    rmdir(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int fd = -1;
    machine* m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) std::abort();
    m->self_clocked = 1;
    // Started in mode 13h, the viewer's switch and the end's restore leave the
    // screen as it is instead of clearing a megabyte of video memory per input.
    m->mode = video_mode::mode_13h;
    attach_program(m, -1, "TAULURI");
    end_program_throws = true;
    // The format messages go to standard output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    char pattern[] = "/tmp/tauluri-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    picture = folder + "/rahvik.gif";
    std::atexit(remove_picture);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* out = std::fopen(picture.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    // The mode stays 13h, so the colour table is the mode's again only by hand:
    // each input starts from the same registers.
    load_default_palette(*the_machine, video_mode::mode_13h);
    try {
        show_picture(picture);
        end_program();
    } catch (const program_exit&) {
    } catch (const console_error&) {
        close_all_files();
        restore_startup_mode();
    }
    return 0;
}
