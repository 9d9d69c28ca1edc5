// The fuzz targets' start: an in-process machine with this process attached
// as the viewer, and a fresh folder for the picture, removed at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "console.h"
#include "program_life.h"
#include "program_run.h"

inline std::string fuzz_folder;
inline std::string fuzz_picture; // FOLDER/rahvik.gif

// Standard output goes to FOLDER/output_name, or nowhere when it is empty.
inline void start_fuzz_machine(const char* output_name) {
    int fd = -1;
    machine* m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) std::abort();
    m->self_clocked = 1;
    // Started in mode 13h, the viewer's switch and the end's restore leave the
    // screen as it is instead of clearing a megabyte of video memory per input.
    m->mode = video_mode::mode_13h;
    attach_program(m, -1, "TAULURI");
    end_program_throws = true;
    char pattern[] = "/tmp/tauluri-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    fuzz_folder = pattern;
    fuzz_picture = fuzz_folder + "/rahvik.gif";
    // The format messages go to standard output; the fuzzer reports on standard error.
    static std::string output;
    output = *output_name ? fuzz_folder + "/" + output_name : "/dev/null";
    if (!std::freopen(output.c_str(), "w+", stdout)) std::abort();
    std::atexit([] {
        std::remove(fuzz_picture.c_str());
        if (output != "/dev/null") std::remove(output.c_str());
        rmdir(fuzz_folder.c_str());
    });
}

// The input's bytes as the picture file.
inline void write_fuzz_picture(const uint8_t* data, size_t size) {
    FILE* out = std::fopen(fuzz_picture.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
}
