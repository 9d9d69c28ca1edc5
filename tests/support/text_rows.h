// The screen's text as a test compares it.
#pragma once

#include <string>

#include "render.h"

// Text row n (1-based) without trailing blanks, as UTF-8.
inline std::string trimmed_row(const machine& m, int n) {
    std::string r = screen_row(m, n);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}
