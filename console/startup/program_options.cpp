// GNU-style options: the help and version texts go to standard output, a
// mistake is one line on standard error.
#include "program_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifndef KOLIKKARI_VERSION
#error "KOLIKKARI_VERSION comes from the project's version"
#endif

// Answers --help and --version from a table of per-program texts, and otherwise checks the command
// line before the program starts. Arguments are taken strictly left to right, and the first help,
// version or mistake returns at once, so a later one is not looked at. The FILE operand is only
// remembered in that pass; its check on disk comes after the loop, so --help still answers when
// the named picture is missing.
struct program_text {
    const char* command;
    const char* usage;
    const char* purpose; // after the one-line description
};

// The first row doubles as the fallback for a command that matches no row, so the table must not
// be empty.
static const program_text programs[] = {
    {"rahvik", "Usage: rahvik [OPTION]\n",
     "Convert a price in Finnish marks into euros, after the title picture.\n"
     "The title picture rahvik.gif is shown from the current folder; the\n"
     "installed command runs the calculator in the folder of its own picture.\n"},
    {"tauluri", "Usage: tauluri [OPTION] [FILE]\n",
     "Show the GIF picture FILE on the PC screen until a key is pressed.\n"
     "With no FILE, show rahvik.gif from the current folder (created empty\n"
     "when missing); the installed command shows the title picture.\n"},
};

static const char* const options_text =
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The PC's screen is a window, or the terminal when there is no display.\n"
    "Window keys: Alt-Enter full screen; Print Screen, Ctrl-F5 (as the PC holds\n"
    "it) or Alt-F5 (as shown) a screenshot; Ctrl-Alt-Q switches the PC off.\n"
    "Ctrl-Break twice within a second (Ctrl-\\ twice in a terminal) does too.\n"
    "Environment: KOLIKKARI_FRONT_END, KOLIKKARI_FULLSCREEN, KOLIKKARI_SCALE.\n";

// Output that could not be written is a failure, as GNU programs have it.
static int finish_output(const char* command) {
    // Standard output may be buffered, so a full disk can show only at the flush; ferror also
    // catches a failure from an earlier printf.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: write error: %s\n", command, std::strerror(errno));
        return 1;
    }
    return 0;
}

int read_program_options(const char* command, int argc, char** argv, const char** file) {
    const program_text* program = &programs[0];
    for (const program_text& p : programs)
        if (std::strcmp(p.command, command) == 0) program = &p;
    if (file) *file = nullptr;
    bool operands_only = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" and an empty argument count as operands, and so does everything after the
        // first "--": in "-- --help", --help is a file name.
        bool option = !operands_only && argument[0] == '-' && argument[1] != '\0';
        if (option && std::strcmp(argument, "--") == 0) {
            operands_only = true;
        } else if (option && std::strcmp(argument, "--help") == 0) {
            std::printf("%s%s", program->usage, program->purpose);
            std::printf("%s", options_text);
            std::printf("\nSee %s(6) for the keys and the settings.\n", command);
            return finish_output(command);
        } else if (option && std::strcmp(argument, "--version") == 0) {
            std::printf("%s (Kolikkari) %s\n"
                        "Copyright (c) 2026 The Kolikkari developers\n"
                        "License MIT: <https://opensource.org/licenses/MIT>\n",
                        command, KOLIKKARI_VERSION);
            return finish_output(command);
        } else if (option) {
            std::fprintf(stderr, "%s: unrecognized option '%s' (try '%s --help')\n", command,
                         argument, command);
            return 2;
        } else if (!file || *file) {
            // A null file refuses the first operand, otherwise the second; testing file first
            // keeps *file from being read through null.
            std::fprintf(stderr, "%s: extra operand '%s' (try '%s --help')\n", command, argument,
                         command);
            return 2;
        } else {
            *file = argument;
        }
    }
    if (file && *file) {
        // Named pictures are only ever read: one that is missing is an error.
        struct stat info;
        if (stat(*file, &info) != 0) {
            std::fprintf(stderr, "%s: %s: %s\n", command, *file, std::strerror(errno));
            return 1;
        }
        // stat succeeds on a directory and leaves no error in errno, so the message names EISDIR
        // itself.
        if (S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "%s: %s: %s\n", command, *file, std::strerror(EISDIR));
            return 1;
        }
    }
    // Negative, so that it cannot be mistaken for the exit codes 0, 1 and 2.
    return -1;
}
