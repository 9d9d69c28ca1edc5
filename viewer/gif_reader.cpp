// The picture file up to the image data: signature, screen descriptor, global
// colour table, skipped extensions and the first image descriptor.
#include "gif_reader.h"

picture_record picture_header;

constexpr int image_separator = 44;      // ","
constexpr int extension_introducer = 33; // "!"
constexpr int global_table_flag = 128;
constexpr int local_table_flag = 128;
constexpr int interlace_flag = 64;

static text one_byte = " ";
static text skipped_bytes;

int read_file_byte() {
    one_byte.assign(1, ' ');
    read_bytes(picture_file, one_byte);
    return static_cast<uint8_t>(one_byte[0]);
}

[[noreturn]] static void refuse(const char* message) {
    print_line(message);
    end_program();
}

// An extension of any kind: its label, then sub-blocks up to a length of 0.
static void skip_extension() {
    read_file_byte();
    for (int length = read_file_byte(); length != 0; length = read_file_byte()) {
        skipped_bytes.assign(length, ' ');
        read_bytes(picture_file, skipped_bytes);
    }
}

void read_picture_header() {
    picture_record& h = picture_header;
    text signature(6, ' ');
    read_bytes(picture_file, signature); // neither signature nor version is examined
    read_word(picture_file);             // the logical screen size is not used
    read_word(picture_file);

    int packed = read_file_byte();
    h.color_count = static_cast<int16_t>(2 << (packed & 7));
    h.has_global_table = (packed & global_table_flag) != 0;
    h.background_index = static_cast<uint8_t>(read_file_byte());
    if (read_file_byte() != 0) refuse("Bad screen descriptor.");
    h.color_table.clear();
    if (h.has_global_table) {
        h.color_table.assign(3 * h.color_count, ' ');
        read_bytes(picture_file, h.color_table);
    }

    for (;;) {
        int block = read_file_byte();
        if (block == image_separator) break;
        if (block != extension_introducer) refuse("Unknown extension type.");
        skip_extension();
    }

    h.image_left = read_word(picture_file);
    h.image_top = read_word(picture_file);
    h.image_width = read_word(picture_file);
    h.image_height = read_word(picture_file);
    h.right_edge = static_cast<int16_t>(h.image_left + h.image_width);
    h.bottom_edge = static_cast<int16_t>(h.image_top + h.image_height);
    int image_packed = read_file_byte();
    if (image_packed & local_table_flag) refuse("Can't handle local colormaps.");
    h.interlaced = (image_packed & interlace_flag) != 0;
    h.min_code_size = static_cast<uint8_t>(read_file_byte());
}
