// The conversion of an entry line to a single: decimal numbers with blanks
// inside, D and E exponents, &H and &O whole numbers and the four type marks.
#pragma once

#include <string>

enum class entry_outcome { number, redo, overflow, type_mismatch };

struct entry_value {
    entry_outcome outcome;
    float value; // 0 unless outcome is number
};

entry_value convert_entry(const std::string& line);
