// The plain decoder: every step as the rules state it, nothing joined, nothing
// copied ahead, nothing counted in advance.
#include "reference_decoder.h"

#include <stdexcept>

namespace {

// Thrown from the middle of a string; show catches it and leaves the message empty, so the run
// ends like any quiet stop.
struct stop_decoding {};
struct format_message {
    const char* text;
};
struct illegal_function_call {};

struct reference {
    reference(const std::string& file, reference_outcome& outcome) : bytes(file), out(outcome) {}

    const std::string& bytes;
    reference_outcome& out;
    size_t at = 0;

    // The header.
    int color_count = 0;
    bool has_global_table = false;
    int background = 0;
    int16_t left = 0, top = 0, right_edge = 0, bottom_edge = 0;
    bool interlaced = false;
    int min_code_size = 0;

    // The bit reader.
    int bits_left = 0, last_byte = 0;
    // block_pos counts from 1, so a length of 0 with position 1 already means "used up" and the
    // first next_data_byte call fetches a sub-block.
    int block_length = 0, block_pos = 1;
    std::string block;

    // The raster writer.
    int16_t pixel_x = 0, pixel_y = 0;
    int row_step = 8, pass_number = 0;
    bool past_bottom = false;

    // The decoder.
    int clear_code = 0, end_code = 0, first_free_code = 0, next_free_code = 0;
    int start_width = 0, code_width = 0, code_mask = 0;
    int previous_code = 0, first_pixel = 0;
    int prefix[4096] = {}, suffix[4096] = {};
    int stack[4096] = {};

    // Past the end of the file every byte is 0.
    int file_byte() {
        int b = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
        ++at;
        return b;
    }
    int16_t file_word() {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated.
        int low = file_byte();
        return static_cast<int16_t>(low | file_byte() << 8);
    }

    void read_header() {
        for (int i = 0; i < 6 + 4; ++i) file_byte();
        int packed = file_byte();
        color_count = 2 << (packed & 7);
        has_global_table = (packed & 128) != 0;
        background = file_byte();
        if (file_byte() != 0) throw format_message{"Bad screen descriptor."};
        // Dividing by 4 brings 8-bit values down to the 6 bits of a colour register: 255 becomes
        // 63.
        if (has_global_table)
            for (int k = 0; k < color_count; ++k)
                for (int c = 0; c < 3; ++c) out.dac[k][c] = static_cast<uint8_t>(file_byte() / 4);
        // Extensions are skipped, label and sub-blocks, until an image separator (44). At the end
        // of the file the zero byte is neither 44 nor 33, so the loop ends with a message instead
        // of running on.
        for (;;) {
            int b = file_byte();
            if (b == 44) break;
            if (b != 33) throw format_message{"Unknown extension type."};
            file_byte();
            for (int n = file_byte(); n != 0; n = file_byte())
                for (int i = 0; i < n; ++i) file_byte();
        }
        left = file_word();
        top = file_word();
        int16_t width = file_word(), height = file_word();
        right_edge = static_cast<int16_t>(left + width);
        bottom_edge = static_cast<int16_t>(top + height);
        int packed_image = file_byte();
        if (packed_image & 128) throw format_message{"Can't handle local colormaps."};
        interlaced = (packed_image & 64) != 0;
        min_code_size = file_byte();
    }

    int next_data_byte() {
        // True once the current sub-block is used up: after both bytes of a 2-byte block,
        // block_pos is 3.
        if (block_length < block_pos) {
            block_length = file_byte();
            block.clear();
            for (int i = 0; i < block_length; ++i) block += static_cast<char>(file_byte());
            block_pos = 1;
        }
        // A sub-block of length 0 has no byte to give.
        if (block_pos > block_length) throw illegal_function_call{};
        return static_cast<uint8_t>(block[block_pos++ - 1]);
    }

    int read_code() {
        if (bits_left == 0) {
            last_byte = next_data_byte();
            bits_left = 8;
        }
        // Codes are packed from the low bits up, so the unread bits of last_byte are its top ones.
        // With 3-bit codes, byte 0x8C gives 4, then 0x8C >> 3 = 0x11, whose low 3 bits are 1.
        // Fewer than 8 bits are left over after each code, so last_byte alone carries them.
        uint32_t buffer = static_cast<uint32_t>(last_byte) >> (8 - bits_left);
        while (bits_left < code_width) {
            last_byte = next_data_byte();
            buffer |= static_cast<uint32_t>(last_byte) << bits_left;
            bits_left += 8;
        }
        bits_left -= code_width;
        return static_cast<int>(buffer & static_cast<uint32_t>(code_mask));
    }

    void advance_row() {
        if (!interlaced) {
            pixel_y = static_cast<int16_t>(pixel_y + 1);
        } else {
            static const int first_row[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            pixel_y = static_cast<int16_t>(pixel_y + row_step);
            // A pass without rows is skipped at once. An image one row high with top 0 goes from y
            // 8 through 4 and 2 to 1, where the passes run out; pixel_y then stays below the
            // image.
            while (pass_number <= 3 && pixel_y >= bottom_edge) {
                ++pass_number;
                if (pass_number > 3) break;
                pixel_y = static_cast<int16_t>(top + first_row[pass_number]);
                row_step = step[pass_number];
            }
        }
        pixel_x = left;
        // Set afresh at each row change, so a string still being written can turn it back to false
        // when an interlaced pass returns to the top.
        past_bottom = pixel_y > 199;
    }

    void put_pixel(int v) {
        if (pixel_x < 320) {
            // The offset wraps at 16 bits as in a 64K segment: x 0, y 205 gives 65600, which lands
            // at 64.
            int32_t offset = pixel_x + 320 * static_cast<int32_t>(pixel_y);
            out.screen[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(v);
        }
        pixel_x = static_cast<int16_t>(pixel_x + 1);
        // The test is for equality after the step, so a width of 0 does not end the row at once; x
        // has to wrap all the way round first.
        if (pixel_x == right_edge) advance_row();
    }

    void write_string(int code) {
        int depth = 0;
        int walk = code;
        // The code about to be defined stands for the previous string plus its own first pixel.
        // That pixel is pushed first, to be drawn last: after root 1 with 6 the next free code,
        // code 6 draws 1 1.
        if (code == next_free_code) {
            walk = previous_code;
            stack[depth++] = first_pixel;
        }
        while (walk >= first_free_code) {
            // Only a table the stream did not build has longer chains.
            if (depth >= 4096) throw stop_decoding{};
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        // Has to follow the push above, which needs the previous string's first pixel, and come
        // before add_entry, which stores this one's.
        first_pixel = walk;
        put_pixel(first_pixel);
        while (depth > 0) put_pixel(stack[--depth]);
    }

    void add_entry(int code) {
        // A full table takes no more entries; next_free_code stays at 4096, which no 12-bit code
        // can equal.
        if (next_free_code < 4096) {
            prefix[next_free_code] = previous_code;
            suffix[next_free_code] = first_pixel;
            ++next_free_code;
            // The width grows as soon as the next free code no longer fits: at code size 2, making
            // entry 7 moves next_free_code to 8, past mask 7, and codes become 4 bits wide.
            if (code_mask < next_free_code && code_width < 12) {
                ++code_width;
                code_mask = 2 * code_mask + 1;
            }
        }
        previous_code = code;
    }

    // Old entries stay in prefix and suffix but cannot be reached, because decode stops at codes
    // above next_free_code.
    void clear() {
        next_free_code = first_free_code;
        code_width = start_width;
        code_mask = (1 << start_width) - 1;
    }

    // The data starts as right after a clear code; only a root may follow one.
    void decode() {
        clear_code = 1 << min_code_size;
        end_code = clear_code + 1;
        first_free_code = clear_code + 2;
        start_width = min_code_size + 1;
        clear();
        int code = read_code();
        for (;;) {
            while (code == clear_code) {
                clear();
                code = read_code();
            }
            // Catches the end code and table codes alike, as there is no previous string here to
            // build on.
            if (code >= end_code) return;
            previous_code = first_pixel = code;
            put_pixel(code);
            for (;;) {
                // Checked between codes only, so a string that crosses the bottom is written out
                // in full, and no further code is read after it.
                if (past_bottom) return;
                code = read_code();
                if (code == end_code) return;
                if (code == clear_code) break;
                if (code > next_free_code) return;
                write_string(code);
                add_entry(code);
            }
        }
    }

    void show() {
        try {
            read_header();
        } catch (const format_message& m) {
            out.message = m.text;
            return;
        }
        // Only the 320 x 200 visible bytes are filled; the 1536 after them keep what they held.
        for (int offset = 0; offset < 64000; ++offset)
            out.screen[offset] = static_cast<uint8_t>(background);
        pixel_x = left;
        pixel_y = top;
        try {
            // Codes would need more than 12 bits: nothing is read.
            if (min_code_size <= 11) decode();
        } catch (const stop_decoding&) {
        } catch (const illegal_function_call&) {
            out.message = "Illegal function call";
        }
        out.pixel_x = pixel_x;
        out.pixel_y = pixel_y;
        out.past_bottom = past_bottom;
        out.read_codes = min_code_size <= 11;
        out.next_free_code = static_cast<int16_t>(next_free_code);
        out.code_width = static_cast<int16_t>(code_width);
        out.previous_code = static_cast<int16_t>(previous_code);
        out.first_pixel = static_cast<int16_t>(first_pixel);
    }
};

} // namespace

// Each call builds a new reference, so no table or bit state carries over from one picture to the
// next.
void reference_show(const std::string& bytes, reference_outcome& out) {
    out.message.clear();
    reference r(bytes, out);
    r.show();
}
