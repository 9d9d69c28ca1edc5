#include "console_error.h"

// The place of a failure: a 16-bit number for the source file and its line.
// Only the file's own name counts, so that every build reports the same place.
static uint16_t file_number(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/') name = c + 1;
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return static_cast<uint16_t>(hash ^ hash >> 16);
}

void fail(const char* message, std::source_location where) {
    throw console_error(message, false, file_number(where.file_name()),
                        static_cast<uint16_t>(where.line()));
}

void fail_break(std::source_location where) {
    throw console_error("*Break*", true, file_number(where.file_name()),
                        static_cast<uint16_t>(where.line()));
}
