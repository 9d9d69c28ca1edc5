// The driver's test build of the page: kolikkari-drive's own main, verbs and
// messages, with the programs on a fiber of the page (headless_web.cpp).
// tools/web_drive runs it in headless Chromium.
#include <cstdio>
#include <emscripten.h>

#include "headless.h"
#include "in_page_programs.h"

int drive_main(int argc, char** argv);
int rahvik_main(int argc, char** argv);
int tauluri_main(int argc, char** argv);

EM_JS(void, report_exit, (int code), { Module.drive_exit(code); });

int main(int argc, char** argv) {
    // What the driver starts, and what rahvik's interpreter runs.
    add_page_program("rahvik", rahvik_main);
    add_page_program("tauluri", tauluri_main);
    add_in_page_program("tauluri.exe", tauluri_main);
    add_in_page_program("tauluri", tauluri_main);
    int code = drive_main(argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    report_exit(code);
    return code;
}
