// Keys from a terminal in raw mode: the bytes it sends turned into the PC's
// keys, whose forms come from the PC's table (pc.h), as the window's and the
// page's do.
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

// ---------------------------------------------------------------- answers

// What the terminal said it can show, from its answers to the questions.
struct terminal_answers {
    bool kitty = false, sixel = false;
    bool cell_size_said = false;         // however it was written
    int cell_width = 0, cell_height = 0; // dots as said; 0 when not said or not readable
    int cursor_column = 0;   // the double-width test's cursor report, 1-based; 0 until it comes
    int terminal_type = -1;  // the secondary device attributes' first number
    bool attributes = false; // the device attributes came (they come last)
};
// The secondary device attributes' terminal type of mlterm.
constexpr int mlterm_type = 24;
// ---------------------------------------------------------------- keys

// An escape can be the Esc key or the start of a sequence: bytes that may
// still become a sequence wait here until more come or the wait runs out.
struct key_reader {
    std::string pending;
    // The terminal was asked and has not answered yet: its answer may still
    // come, however late and however slowly, so a lone ESC waits longer, and
    // a cursor report is the double-width test's, not F3 with modifiers. The
    // front end sets it; the device attributes' answer clears it.
    bool answers_awaited = false;
    terminal_answers answers; // what the answers said, as they came
    // A locale of one byte a character (ISO-8859-1 and its kin): bytes from
    // 80h are its characters (0 for none), not UTF-8.
    bool locale_bytes = false;
    char32_t high_bytes[128] = {};
};
// Reads the terminal's bytes from 80h on as the one-byte set codeset has them.
void read_locale_bytes(key_reader& reader, const std::string& codeset);

// How long a lone ESC waits for the rest of a sequence before it counts as
// Esc; longer while answers are awaited.
constexpr int escape_wait_ms = 40;
constexpr int answer_escape_wait_ms = 400;

// Adds bytes from the terminal and decodes every complete key into out. The
// answers to the front end's questions are no keys, whenever they come.
void read_keys(key_reader& reader, const char* bytes, size_t count,
               std::vector<terminal_input>& out);
// How long what is pending may wait for more before end_pending_escape;
// -1 when nothing waits on the clock: nothing pending, or a sequence or an
// answer begun, which only its own last byte (or a control byte) ends.
int pending_wait_ms(const key_reader& reader);
// The wait ran out: a lone ESC is the Esc key, anything else pending dropped.
void end_pending_escape(key_reader& reader, std::vector<terminal_input>& out);
inline bool keys_pending(const key_reader& reader) {
    return !reader.pending.empty();
}

// ---------------------------------------------------------------- answers

// The bytes of the answer that starts at s[at] (an ESC), with what it says
// put into a; 0 when it is no answer, answer_unfinished when it may still
// become one. The answers: kitty's to its query, the cell size (ESC [ 6 ; h ;
// w t, said even when it cannot be read), the device attributes and the
// secondary ones (ESC [ ? ... c, ESC [ > ... c), and, only while awaited, the
// cursor report (ESC [ row ; column R).
constexpr size_t answer_unfinished = std::string::npos;
size_t answer_length(const std::string& s, size_t at, bool awaited, terminal_answers& a);
