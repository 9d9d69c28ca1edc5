// libFuzzer target: the viewer's show_picture against the plain reference
// decoder of the tests. An input is one or more pictures separated by
// "KXNF", shown one after the other in one process, each on the screen and
// colour registers the one before left. A part that starts with "G" is the
// file's bytes as they are (mutated pictures); any other part describes a
// stream that the target writes: every code size from 0 to 13, geometry
// larger than the screen and at offsets, interlaced or plain, roots, table
// codes, the next free code, clear and end codes anywhere, codes past the
// table, long runs that fill it without a clear code, sub-blocks of any
// length, and the file cut at any byte. Both must leave the same frame
// buffer, colour registers, message and stopping place; any difference is
// reported and aborts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "fuzz_machine.h"
#include "gif_reader.h"
#include "program_life.h"
#include "program_run.h"
#include "reference_compare.h"
#include "show_picture.h"
#include "written_stream.h"

// In mode 13h from the start: the viewer's switch is then no switch, and the
// screen one picture leaves is the next one's start. Standard output, where
// the format messages go, to a file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_fuzz_machine("stdout");
    return 0;
}

static std::string standard_output() {
    std::fflush(stdout);
    std::string text;
    char chunk[512];
    ssize_t n;
    for (off_t at = 0; (n = pread(fileno(stdout), chunk, sizeof chunk, at)) > 0; at += n)
        text.append(chunk, static_cast<size_t>(n));
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    std::rewind(stdout);
    return text;
}

// The format message the reader ends with. In mode 13h it is only drawn:
// the reader runs again in text mode, where the text goes to standard output
// as well, and the screen then goes back to mode 13h.
static std::string format_message() {
    set_screen_mode(video_mode::text);
    standard_output();
    try {
        open_binary(fuzz_picture, picture_file);
        read_picture_header();
    } catch (const program_exit&) {
    }
    close_all_files();
    std::string text = standard_output();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    set_screen_mode(video_mode::mode_13h);
    return text;
}

static void show_both(const std::string& bytes) {
    write_fuzz_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    static reference_outcome reference;
    reference_start(*the_machine, reference);
    reference_show(bytes, reference);

    std::string message;
    try {
        show_picture(fuzz_picture);
    } catch (const program_exit&) {
        message = format_message();
    } catch (const console_error& e) {
        message = e.what();
    }
    close_all_files();
    std::string difference = difference_from(reference, message, *the_machine);
    if (!difference.empty()) {
        std::fprintf(stderr, "the viewer and the reference differ on a picture of %zu bytes: %s\n",
                     bytes.size(), difference.c_str());
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    for (int parts = 0; parts < 4; ++parts) {
        size_t end = all.find("KXNF");
        std::string_view part = all.substr(0, end);
        if (!part.empty() && part[0] == 'G') {
            show_both(std::string(part));
        } else {
            description d{part};
            show_both(written_stream(d));
        }
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 4);
    }
    return 0;
}
