// libFuzzer target: any bytes from a terminal, split anywhere, through the
// terminal front end's key reader and its answer parser.
//
// Input: chunks, each a length byte L and then L bytes the terminal sends in
// one read (fewer at the end of the input); L 0 is the escape wait running
// out, L FFh a change of whether answers are awaited; a first byte FEh reads
// the bytes from 80h on as ISO-8859-1's, not UTF-8.
//
// Checked: the keys of the stream read in its chunks equal the keys of the
// same bytes read in one go whenever no wait ran out in between (how a read
// splits the bytes never matters); what waits is bounded, and nothing waits
// after the wait ran out; a well-formed answer put between two chunks,
// whole or split into single bytes, adds no key (the start's cursor report
// only while answers are awaited); and the answer parser,
// given every prefix of what it recognised, says unfinished, never another
// length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal_keys.h"

static std::string text_of(const std::vector<terminal_input>& keys) {
    std::string s;
    for (const terminal_input& k : keys) {
        if (k.kind == input_kind::switch_off) {
            s += "[off]";
            continue;
        }
        s += "[" + std::to_string(static_cast<int>(k.key.kind)) + ":" +
             std::to_string(k.key.ascii) + ":" + std::to_string(k.key.scan) + "]";
    }
    return s;
}

static void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

struct chunk {
    bool wait_ran_out = false, toggle_awaited = false;
    std::string bytes;
};

static std::vector<chunk> chunks_of(const uint8_t* data, size_t size) {
    std::vector<chunk> chunks;
    size_t at = 0;
    while (at < size) {
        uint8_t length = data[at++];
        chunk c;
        if (length == 0) {
            c.wait_ran_out = true;
        } else if (length == 0xFF) {
            c.toggle_awaited = true;
        } else {
            size_t n = length < size - at ? length : size - at;
            c.bytes.assign(reinterpret_cast<const char*>(data + at), n);
            at += n;
        }
        chunks.push_back(c);
    }
    return chunks;
}

// Reads the chunks; out gets every key. With one_go, the bytes between two
// waits are read at once instead, which must make no difference.
static bool latin1 = false;

// A well-formed answer; a cursor report is one only while answers are awaited.
struct answer_bytes {
    const char* bytes;
    bool only_awaited;
};

static std::string read_all(const std::vector<chunk>& chunks, bool one_go,
                            const answer_bytes* answer, size_t answer_at, bool answer_by_bytes) {
    key_reader reader;
    if (latin1) read_locale_bytes(reader, "ISO-8859-1");
    std::vector<terminal_input> out;
    std::string gathered;
    auto flush = [&] {
        if (!gathered.empty()) read_keys(reader, gathered.data(), gathered.size(), out);
        gathered.clear();
    };
    for (size_t i = 0; i < chunks.size(); ++i) {
        const chunk& c = chunks[i];
        if (answer && i == answer_at && !keys_pending(reader) && gathered.empty() &&
            (!answer->only_awaited || reader.answers_awaited)) {
            // Between two reads with nothing pending: an answer is no key. The
            // wait it may end is put back, so that the bytes after it read as
            // they would without it.
            std::string a = answer->bytes;
            bool awaited = reader.answers_awaited;
            if (answer_by_bytes)
                for (char b : a) read_keys(reader, &b, 1, out);
            else
                read_keys(reader, a.data(), a.size(), out);
            check(!keys_pending(reader), "an answer left bytes waiting");
            reader.answers_awaited = awaited;
        }
        if (c.toggle_awaited) {
            flush();
            reader.answers_awaited = !reader.answers_awaited;
        } else if (c.wait_ran_out) {
            flush();
            if (pending_wait_ms(reader) >= 0) {
                end_pending_escape(reader, out);
                check(!keys_pending(reader), "bytes still waiting after the wait ran out");
            }
        } else if (one_go) {
            gathered += c.bytes;
        } else {
            read_keys(reader, c.bytes.data(), c.bytes.size(), out);
        }
        check(reader.pending.size() <= 4096 + 256, "unbounded bytes waiting");
        int wait = pending_wait_ms(reader);
        check(wait == -1 || wait == escape_wait_ms || wait == answer_escape_wait_ms,
              "a wait of another length");
        check(keys_pending(reader) || wait == -1, "a wait with nothing pending");
    }
    flush();
    return text_of(out);
}

// The answer parser on the stream as it came: whatever it recognises at an
// ESC, every shorter prefix of it is still unfinished.
static void check_answers(const std::string& s, bool awaited) {
    for (size_t at = s.find('\x1b'); at != std::string::npos; at = s.find('\x1b', at + 1)) {
        terminal_answers a;
        size_t length = answer_length(s, at, awaited, a);
        if (length == 0 || length == answer_unfinished) continue;
        check(length <= s.size() - at, "an answer longer than the bytes");
        check(a.cell_width >= 0 && a.cell_width <= 10000000, "a cell width unbounded");
        check(a.cell_height >= 0 && a.cell_height <= 10000000, "a cell height unbounded");
        check(a.cursor_column >= 0 && a.cursor_column <= 10000000, "a column unbounded");
        check(a.terminal_type >= -1 && a.terminal_type <= 10000000, "a type unbounded");
        for (size_t k = 1; k < length; ++k) {
            terminal_answers b;
            std::string prefix = s.substr(0, at + k);
            size_t l = answer_length(prefix, at, awaited, b);
            check(l == answer_unfinished || l == 0, "a prefix of an answer read as another");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    latin1 = size > 0 && data[0] == 0xFE;
    if (latin1) {
        ++data;
        --size;
    }
    std::vector<chunk> chunks = chunks_of(data, size);
    std::string split = read_all(chunks, false, nullptr, 0, false);
    std::string whole = read_all(chunks, true, nullptr, 0, false);
    check(split == whole, "the keys depend on how the reads split the bytes");

    // A well-formed answer between two chunks, whole and byte by byte.
    static const answer_bytes answers[] = {{"\x1b[?62;4;22c", false},
                                           {"\x1b[6;16;8t", false},
                                           {"\x1b_Gi=31;OK\x1b\\", false},
                                           {"\x1b[>41;379;0c", false},
                                           {"\x1b[1;40R", true}};
    if (!chunks.empty()) {
        size_t at = size % chunks.size();
        const answer_bytes* answer = &answers[size % (sizeof answers / sizeof answers[0])];
        for (bool by_bytes : {false, true}) {
            std::string with = read_all(chunks, false, answer, at, by_bytes);
            check(with == split, "an answer gave keys");
        }
    }

    std::string stream;
    for (const chunk& c : chunks) stream += c.bytes;
    for (bool awaited : {false, true}) check_answers(stream, awaited);
    return 0;
}
