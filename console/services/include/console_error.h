// The one exception a failing console operation throws; the program's entry
// wrapper turns it into the run-time error report.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>

struct console_error : std::runtime_error {
    // Ctrl-C or Ctrl-Break in numeric entry: "*Break*" instead of a report.
    bool user_break;
    // The place reported after " at address ": a number for the source file and
    // the line of the failing operation.
    uint16_t segment;
    uint16_t offset;

    console_error(const std::string& message, bool is_break, uint16_t at_segment,
                  uint16_t at_offset)
        : std::runtime_error(message), user_break(is_break), segment(at_segment),
          offset(at_offset) {}
};

[[noreturn]] void fail(const char* message,
                       std::source_location where = std::source_location::current());
[[noreturn]] void fail_break(std::source_location where = std::source_location::current());
