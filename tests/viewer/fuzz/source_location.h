// Included ahead of every file of the fuzz build. clang 14 lacks the builtin
// behind libstdc++'s std::source_location, so the console's error places get
// a stand-in of the same shape; with a newer clang this header does nothing.
#pragma once

#if !__has_builtin(__builtin_source_location)
#include <cstdint>

namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             uint_least32_t line = __builtin_LINE()) noexcept {
        source_location where;
        where.file = file;
        where.line_number = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file; }
    constexpr uint_least32_t line() const noexcept { return line_number; }
    constexpr uint_least32_t column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return ""; }

    const char* file = "";
    uint_least32_t line_number = 0;
};
} // namespace std
#endif
