#include "gif_lzw.h"

#include <array>

// A string is found by its prefix code and its last pixel: 20 bits of key.
// The hash has twice as many slots as the table has entries, so that a probe
// seldom goes past the first slot; a slot holds the key above the code.
constexpr int hash_bits = 13;
constexpr uint32_t hash_mask = (1u << hash_bits) - 1;
constexpr uint32_t empty_slot = 0xFFFFFFFF;
// Codes stop at 4094 (the table is cleared before 4095), so no slot of a
// string is ever empty_slot.
static_assert(lzw_table_size << 8 << lzw_widest_code == 0, "a key and a code fill 32 bits");

constexpr size_t sub_block_bytes = 255;

namespace {

// The codes as bytes, least significant bit first, cut into sub-blocks.
struct code_packer {
    std::string& out;
    size_t block_start; // the length byte of the sub-block being filled
    size_t block_length = 0;
    uint64_t bits = 0;
    int held = 0;

    explicit code_packer(std::string& o) : out(o), block_start(o.size()) { out.push_back(0); }
    void byte(uint8_t b) {
        if (block_length == sub_block_bytes) {
            out[block_start] = static_cast<char>(sub_block_bytes);
            block_start = out.size();
            out.push_back(0);
            block_length = 0;
        }
        out.push_back(static_cast<char>(b));
        ++block_length;
    }
    void put(uint32_t code, int width) {
        bits |= static_cast<uint64_t>(code) << held;
        held += width;
        while (held >= 8) {
            byte(static_cast<uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
    }
    // The last bits, the last sub-block's length and the terminator (the
    // length byte already there is the terminator when no byte followed it).
    void finish() {
        if (held > 0) byte(static_cast<uint8_t>(bits));
        if (block_length == 0) return;
        out[block_start] = static_cast<char>(block_length);
        out.push_back(0);
    }
};

} // namespace

static uint32_t slot_of(uint32_t key) {
    return (key * 2654435761u) >> (32 - hash_bits);
}

void append_lzw_data(const uint8_t* pixels, size_t count, int min_code_size, std::string& out) {
    out.push_back(static_cast<char>(min_code_size));
    const uint32_t clear = 1u << min_code_size, end = clear + 1, first_free = end + 1;
    // One encoder at a time per thread; 32 KiB that need not be made anew each frame.
    static thread_local std::array<uint32_t, hash_mask + 1> table;
    table.fill(empty_slot);
    code_packer packer(out);
    int width = min_code_size + 1;
    uint32_t next = first_free;
    packer.put(clear, width);
    // A code goes out at the width the decoder reads it with: the decoder
    // widens once the entry this code makes is the first that needs more bits.
    auto emit = [&](uint32_t code) {
        packer.put(code, width);
        if (next >= (1u << width) && width < lzw_widest_code) ++width;
    };
    if (count > 0) {
        uint32_t prefix = pixels[0];
        for (size_t i = 1; i < count; ++i) {
            uint32_t key = prefix << 8 | pixels[i];
            uint32_t slot = slot_of(key);
            bool found = false;
            while (table[slot] != empty_slot) {
                if (table[slot] >> lzw_widest_code == key) {
                    prefix = table[slot] & (lzw_table_size - 1);
                    found = true;
                    break;
                }
                slot = (slot + 1) & hash_mask;
            }
            if (found) continue;
            emit(prefix);
            prefix = pixels[i];
            if (next >= lzw_table_size - 1) {
                // The table is full: a clear code, at the width in force.
                packer.put(clear, width);
                table.fill(empty_slot);
                width = min_code_size + 1;
                next = first_free;
            } else {
                table[slot] = key << lzw_widest_code | next++;
            }
        }
        emit(prefix);
    }
    packer.put(end, width);
    packer.finish();
}
