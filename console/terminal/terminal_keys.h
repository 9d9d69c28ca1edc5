// Keys from a terminal in raw mode: the bytes it sends turned into PC keys
// through the shared table of key names, so that the terminal gives the same
// key texts as the window and the driver.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "machine.h"

// What a run of bytes from the terminal meant.
enum class input_kind { key, switch_off };
struct terminal_input {
    input_kind kind;
    key_entry key; // for input_kind::key
};

// An escape can be the Esc key or the start of a sequence: bytes that may
// still become a sequence wait here until more come or the wait runs out.
struct key_reader {
    std::string pending;
};

// How long a lone ESC waits for the rest of a sequence before it counts as Esc.
constexpr int escape_wait_ms = 40;

// Adds bytes from the terminal and decodes every complete key into out.
void read_keys(key_reader& reader, const char* bytes, size_t count,
               std::vector<terminal_input>& out);
// The escape wait ran out: a lone ESC is the Esc key, an unfinished sequence is dropped.
void end_pending_escape(key_reader& reader, std::vector<terminal_input>& out);
inline bool keys_pending(const key_reader& reader) {
    return !reader.pending.empty();
}
