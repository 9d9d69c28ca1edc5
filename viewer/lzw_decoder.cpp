// The variable-length-code LZW of the image data, the bit reader over its
// sub-blocks and the raster writer (plain or interlaced rows), in one loop.
#include "lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "console.h"
#include "gif_reader.h"

int16_t prefix_table[table_size];
int16_t suffix_table[table_size];
// The number of pixels and the first pixel of the string of each code, roots
// included, kept as the entries are stored.
struct string_shape {
    int16_t length;
    int16_t first;
};
static string_shape string_shapes[table_size];
// Room for 16 bytes more than a string: strings are copied 16 bytes at once.
constexpr int copy_slack = 16;
uint8_t pixel_stack[1 + pixel_stack_size + copy_slack];
int16_t stack_depth = 0;

int16_t clear_code;
int16_t end_code;
int16_t first_free_code;
int16_t next_free_code;
static int16_t start_width;
int16_t code_width;
static int16_t start_mask;
int16_t code_mask;
int16_t previous_code;
int16_t first_pixel;
static int16_t walk_code;

// The current data sub-block.
static uint16_t block_length;
static text block_bytes;
static const uint8_t* block_data; // block_bytes' first byte

int16_t pixel_x;
int16_t pixel_y;
int32_t row_offset;
static uint16_t row_step;
static uint16_t pass_number; // 0 to 3, then 4 and more once every pass is done
bool past_bottom;
// The shown pixels of the current row not stored yet: a row's run of them
// goes to the frame buffer at once, at the row change, before a sub-block is
// read (where the data can run out) and when decoding stops.
static uint8_t row_pixels[320 + copy_slack];
static int row_pixel_count;
static uint16_t row_pixels_offset;

constexpr int screen_width = 320;
constexpr int last_screen_row = 199;
constexpr int largest_sub_block = 255;

// Interlace passes 1 to 3 (pass 0 starts at image_top with a step of 8).
struct interlace_pass {
    int16_t first_row; // below image_top
    uint16_t row_step;
};
constexpr interlace_pass passes[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr int last_pass = 3;

// ---------------------------------------------------------------- raster writer

static void store_row_pixels() {
    if (row_pixel_count == 0) return;
    poke_video_string(row_pixels_offset, row_pixels, row_pixel_count);
    row_pixel_count = 0;
}

static void advance_row() {
    store_row_pixels();
    const picture_record& h = picture_header;
    if (!h.interlaced) {
        pixel_y = static_cast<int16_t>(pixel_y + 1);
    } else {
        pixel_y = static_cast<int16_t>(pixel_y + row_step);
        // A pass with no row inside the image is skipped.
        while (pass_number <= last_pass && pixel_y >= h.bottom_edge) {
            ++pass_number;
            if (pass_number > last_pass) break;
            pixel_y = static_cast<int16_t>(h.image_top + passes[pass_number].first_row);
            row_step = passes[pass_number].row_step;
        }
    }
    pixel_x = h.image_left;
    row_offset = screen_width * static_cast<int32_t>(pixel_y);
    past_bottom = pixel_y > last_screen_row;
}

// Columns right of the screen are counted but not stored; rows are not
// tested here, and the offset keeps only its low 16 bits.
static void put_pixel(int v) {
    if (pixel_x < screen_width)
        poke_video(static_cast<uint16_t>(pixel_x + row_offset), static_cast<uint8_t>(v));
    pixel_x = static_cast<int16_t>(pixel_x + 1);
    if (pixel_x == picture_header.right_edge) advance_row();
}

// count pixels, as put_pixel would write them one by one; values has
// copy_slack bytes more that may be read. A column left of the screen or a
// count to right_edge that wraps round (pixel_x at or past it) goes pixel by
// pixel, as put_pixel goes.
static void put_pixels(const uint8_t* values, int count) {
    const int16_t right_edge = picture_header.right_edge;
    while (count > 0) {
        if (pixel_x < 0 || pixel_x >= right_edge) {
            store_row_pixels();
            put_pixel(*values++);
            --count;
            continue;
        }
        int run = std::min(count, right_edge - pixel_x);
        int shown = std::min(run, screen_width - pixel_x);
        if (shown > 0) {
            if (row_pixel_count == 0)
                row_pixels_offset = static_cast<uint16_t>(pixel_x + row_offset);
            uint8_t* to = row_pixels + row_pixel_count;
            if (shown <= copy_slack)
                std::memcpy(to, values, copy_slack);
            else
                std::memcpy(to, values, static_cast<size_t>(shown));
            row_pixel_count += shown;
        }
        pixel_x = static_cast<int16_t>(pixel_x + run);
        values += run;
        count -= run;
        if (pixel_x == right_edge) advance_row();
    }
}

// ---------------------------------------------------------------- bit reader

[[gnu::noinline]] static void read_sub_block() {
    store_row_pixels(); // what is decoded stays drawn if the data runs out here
    block_length = static_cast<uint16_t>(read_file_byte());
    block_bytes.assign(block_length, ' '); // within the capacity reserved at the start
    read_bytes(picture_file, block_bytes);
    block_data = reinterpret_cast<const uint8_t*>(block_bytes.data());
    // A sub-block of length 0 has no first character to take the code of.
    if (block_length == 0) fail("Illegal function call");
}

// The bit reader, local to the decoding loop so that it can live in
// registers: bits_left bits of the data not taken yet, lowest first, in
// bit_buffer. A sub-block is read only when a code needs a byte of it; bytes
// of the sub-block in hand are taken four at once where it has them.
struct bit_reader {
    uint64_t bit_buffer = 0;
    int bits_left = 0;
    const uint8_t* next_byte = nullptr; // in the current sub-block
    const uint8_t* block_end = nullptr;
};

static inline uint32_t next_data_byte(bit_reader& r) {
    if (r.next_byte == r.block_end) {
        read_sub_block();
        r.next_byte = block_data;
        r.block_end = block_data + block_length;
    }
    return *r.next_byte++;
}

// The next code, lowest bits first, by shifts and a mask.
static inline int read_code(bit_reader& r) {
    if (r.bits_left < code_width) {
        if (r.block_end - r.next_byte >= 4) {
            const uint8_t* b = r.next_byte;
            uint32_t four = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
            r.bit_buffer |= static_cast<uint64_t>(four) << r.bits_left;
            r.bits_left += 32;
            r.next_byte += 4;
        } else {
            do {
                r.bit_buffer |= static_cast<uint64_t>(next_data_byte(r)) << r.bits_left;
                r.bits_left += 8;
            } while (r.bits_left < code_width);
        }
    }
    int code = static_cast<int>(r.bit_buffer & static_cast<uint64_t>(code_mask));
    r.bit_buffer >>= code_width;
    r.bits_left -= code_width;
    return code;
}

// ---------------------------------------------------------------- decoder

void prepare_decoder() {
    const picture_record& h = picture_header;
    // Wider roots would need codes beyond 12 bits; such a stream stops at once.
    int size = h.min_code_size <= largest_min_code_size ? h.min_code_size : 0;
    clear_code = static_cast<int16_t>(1 << size);
    end_code = static_cast<int16_t>(clear_code + 1);
    first_free_code = static_cast<int16_t>(clear_code + 2);
    next_free_code = first_free_code;
    start_width = static_cast<int16_t>(size + 1);
    code_width = start_width;
    start_mask = static_cast<int16_t>((1 << start_width) - 1);
    code_mask = start_mask;
    previous_code = 0;
    first_pixel = 0;

    block_length = 0;
    block_bytes.reserve(largest_sub_block);
    block_bytes.clear();

    for (int root = 0; root < first_free_code; ++root) {
        string_shapes[root] = {1, static_cast<int16_t>(root)};
    }
    row_pixel_count = 0;
    pixel_x = h.image_left;
    pixel_y = h.image_top;
    row_offset = screen_width * static_cast<int32_t>(h.image_top);
    row_step = passes[0].row_step;
    pass_number = 0;
    past_bottom = false;
}

// A string that ends on the screen inside the current row is written from its
// last pixel back, straight into its place among the row's pixels. False when
// it does not fit there, or when the chain does not end at a root after as
// many steps as the string has pixels (a table not built by the stream; every
// step stays inside the table, whose entries all lie within it).
static bool write_string_in_place(int code, int first_free) {
    if (code < first_free && pixel_x >= 0 && pixel_x < screen_width &&
        pixel_x < picture_header.right_edge) {
        // A root: one pixel, the commonest string of all.
        if (row_pixel_count == 0) row_pixels_offset = static_cast<uint16_t>(pixel_x + row_offset);
        row_pixels[row_pixel_count++] = static_cast<uint8_t>(code);
        first_pixel = static_cast<int16_t>(code);
        walk_code = first_pixel;
        stack_depth = 0;
        pixel_x = static_cast<int16_t>(pixel_x + 1);
        if (pixel_x == picture_header.right_edge) advance_row();
        return true;
    }
    int length = code == next_free_code ? string_shapes[previous_code].length + 1
                                        : string_shapes[code].length;
    int end = pixel_x + length;
    if (pixel_x < 0 || end > picture_header.right_edge) return false;
    if (pixel_x >= screen_width) {
        // Nothing of it is shown: only its first pixel matters. (A chain of
        // entries the stream stored always ends at that root.)
        first_pixel = string_shapes[code == next_free_code ? previous_code : code].first;
        walk_code = first_pixel;
        stack_depth = static_cast<int16_t>(length - 1);
        pixel_x = static_cast<int16_t>(end);
        if (pixel_x == picture_header.right_edge) advance_row();
        return true;
    }
    if (end > screen_width) return false;
    uint8_t* to = row_pixels + row_pixel_count;
    int at = length - 1;
    int walk = code;
    if (code == next_free_code) {
        to[at--] = static_cast<uint8_t>(first_pixel);
        walk = previous_code;
    }
    for (; at > 0; --at) {
        to[at] = static_cast<uint8_t>(suffix_table[walk]);
        walk = prefix_table[walk];
    }
    if (walk >= first_free) return false;
    to[0] = static_cast<uint8_t>(walk);
    first_pixel = static_cast<int16_t>(walk);
    walk_code = first_pixel;
    stack_depth = static_cast<int16_t>(length - 1);
    if (row_pixel_count == 0) row_pixels_offset = static_cast<uint16_t>(pixel_x + row_offset);
    row_pixel_count += length;
    pixel_x = static_cast<int16_t>(end);
    if (pixel_x == picture_header.right_edge) advance_row();
    return true;
}

// Follows the chain of code back to its root, then writes the string first
// pixel first. False, with nothing written, for a chain the stack cannot hold.
// The stack fills from its top down, so that the string lies in order ahead
// of the first pixel's place and goes out as it is.
static bool write_string(int code, int first_free) {
    if (write_string_in_place(code, first_free)) return true;
    stack_depth = 0;
    walk_code = static_cast<int16_t>(code);
    uint8_t* top = pixel_stack + 1 + pixel_stack_size; // just above the entries
    if (code == next_free_code) {
        // Not in the table yet: the previous string and its own first pixel.
        walk_code = previous_code;
        *--top = static_cast<uint8_t>(first_pixel);
        stack_depth = 1;
    }
    while (walk_code >= first_free_code) {
        if (stack_depth >= pixel_stack_size) return false;
        *--top = static_cast<uint8_t>(suffix_table[walk_code]);
        ++stack_depth;
        walk_code = prefix_table[walk_code];
    }
    first_pixel = walk_code;
    *--top = static_cast<uint8_t>(first_pixel);
    put_pixels(top, stack_depth + 1);
    return true;
}

static void add_table_entry(int code) {
    if (next_free_code < table_size) {
        string_shapes[next_free_code] = {
            static_cast<int16_t>(string_shapes[previous_code].length + 1),
            string_shapes[previous_code].first};
        prefix_table[next_free_code] = previous_code;
        suffix_table[next_free_code] = first_pixel;
        ++next_free_code;
        if (code_mask < next_free_code && code_width < largest_code_width) {
            ++code_width;
            code_mask = static_cast<int16_t>(2 * code_mask + 1);
        }
    }
    previous_code = static_cast<int16_t>(code);
}

static void decode_codes() {
    bit_reader r;
    // Fixed for the whole image; held here, where no pixel store can change them.
    const int clear = clear_code, end = end_code, first_free = first_free_code;
    // The data starts in the state right after a clear code, whether or not
    // its first code is one: encoders that leave it out mean exactly that.
    int code = read_code(r);
    for (;;) {
        while (code == clear) {
            next_free_code = first_free_code;
            code_width = start_width;
            code_mask = start_mask;
            code = read_code(r);
        }
        if (code == end) return;
        // Only a root code can start the table again.
        if (code >= first_free) return;
        previous_code = static_cast<int16_t>(code);
        first_pixel = static_cast<int16_t>(code);
        pixel_stack[0] = static_cast<uint8_t>(code);
        put_pixels(pixel_stack, 1);
        for (;;) {
            if (past_bottom) return;
            code = read_code(r);
            if (code == end) return;
            if (code == clear) break;
            if (code > next_free_code) return;
            if (!write_string(code, first_free)) return;
            add_table_entry(code);
        }
    }
}

void run_decoder() {
    if (picture_header.min_code_size > largest_min_code_size) return;
    decode_codes();
    store_row_pixels();
}
