// The variable-length-code LZW of the image data, the bit reader over its
// sub-blocks and the raster writer (plain or interlaced rows), in one loop.
#include "lzw_decoder.h"

#include "console.h"
#include "gif_reader.h"

uint16_t byte_divisor[9];
uint32_t bit_weight[12];

int16_t prefix_table[table_size];
int16_t suffix_table[table_size];
int16_t pixel_stack[pixel_stack_size];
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

// Bit reader: bits_left high bits of last_byte are not taken yet.
static uint16_t bits_left;
static uint16_t last_byte;
static uint32_t bit_buffer;
static uint16_t block_length;
static uint16_t block_pos; // 1-based
static text block_bytes;

int16_t pixel_x;
int16_t pixel_y;
int32_t row_offset;
static uint16_t row_step;
static uint16_t pass_number; // 0 to 3, then 4 and more once every pass is done
bool past_bottom;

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

void fill_power_tables() {
    for (int a = 0; a <= 7; ++a) byte_divisor[8 - a] = static_cast<uint16_t>(1 << a);
    for (int a = 0; a <= 11; ++a) bit_weight[a] = 1u << a;
}

// ---------------------------------------------------------------- bit reader

int next_data_byte() {
    if (block_length < block_pos) {
        block_length = static_cast<uint16_t>(read_file_byte());
        block_bytes.assign(block_length, ' '); // within the capacity reserved at the start
        read_bytes(picture_file, block_bytes);
        block_pos = 1;
    }
    // A sub-block of length 0 has no first character to take the code of.
    if (block_pos > block_bytes.size()) fail("Illegal function call");
    return static_cast<uint8_t>(block_bytes[block_pos++ - 1]);
}

int read_code() {
    if (bits_left == 0) {
        last_byte = static_cast<uint16_t>(next_data_byte());
        bits_left = 8;
    }
    bit_buffer = last_byte / byte_divisor[bits_left];
    while (bits_left < code_width) {
        last_byte = static_cast<uint16_t>(next_data_byte());
        bit_buffer |= last_byte * bit_weight[bits_left];
        bits_left += 8;
    }
    bits_left = static_cast<uint16_t>(bits_left - code_width);
    return static_cast<int>(bit_buffer & static_cast<uint32_t>(code_mask));
}

// ---------------------------------------------------------------- raster writer

void advance_row() {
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
void put_pixel(int v) {
    if (pixel_x < screen_width)
        poke_video(static_cast<uint16_t>(pixel_x + row_offset), static_cast<uint8_t>(v));
    pixel_x = static_cast<int16_t>(pixel_x + 1);
    if (pixel_x == picture_header.right_edge) advance_row();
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

    bits_left = 0;
    block_length = 0;
    block_pos = 1;
    block_bytes.reserve(largest_sub_block);
    block_bytes.clear();

    pixel_x = h.image_left;
    pixel_y = h.image_top;
    row_offset = screen_width * static_cast<int32_t>(h.image_top);
    row_step = passes[0].row_step;
    pass_number = 0;
    past_bottom = false;
}

// Follows the chain of code back to its root, then writes the string first
// pixel first. False, with nothing written, for a chain the stack cannot hold.
static bool write_string(int code) {
    stack_depth = 0;
    walk_code = static_cast<int16_t>(code);
    if (code == next_free_code) {
        // Not in the table yet: the previous string and its own first pixel.
        walk_code = previous_code;
        pixel_stack[stack_depth++] = first_pixel;
    }
    while (walk_code >= first_free_code) {
        if (stack_depth >= pixel_stack_size) return false;
        pixel_stack[stack_depth++] = suffix_table[walk_code];
        walk_code = prefix_table[walk_code];
    }
    first_pixel = walk_code;
    put_pixel(first_pixel);
    for (int i = stack_depth - 1; i >= 0; --i) put_pixel(pixel_stack[i]);
    return true;
}

static void add_table_entry(int code) {
    if (next_free_code < table_size) {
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

void run_decoder() {
    if (picture_header.min_code_size > largest_min_code_size) return;
    // The data starts in the state right after a clear code, whether or not
    // its first code is one: encoders that leave it out mean exactly that.
    int code = read_code();
    for (;;) {
        while (code == clear_code) {
            next_free_code = first_free_code;
            code_width = start_width;
            code_mask = start_mask;
            code = read_code();
        }
        if (code == end_code) return;
        // Only a root code can start the table again.
        if (code >= first_free_code) return;
        previous_code = static_cast<int16_t>(code);
        first_pixel = static_cast<int16_t>(code);
        put_pixel(code);
        for (;;) {
            if (past_bottom) return;
            code = read_code();
            if (code == end_code) return;
            if (code == clear_code) break;
            if (code > next_free_code) return;
            if (!write_string(code)) return;
            add_table_entry(code);
        }
    }
}

void decode_image() {
    prepare_decoder();
    run_decoder();
}
