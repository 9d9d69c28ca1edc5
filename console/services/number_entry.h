// Numeric entry as it stands while a line is edited, for white-box checks
// (the entry fuzzer); the programs never use it.
#pragma once

#include <cstdint>

struct cell_place {
    int row, column;
};

struct entry_state {
    const uint8_t* line;
    int line_length;          // 0 to 255
    int typing_at;            // 0 to line_length
    const cell_place* places; // where each character stands, then the typing position
    int places_known;         // places[0 .. places_known - 1] are set
};
entry_state current_entry();

// Called before each key of an entry is read; null unless a test sets it.
extern void (*before_entry_key)();
