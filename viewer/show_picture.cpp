// The viewer's steps up to the key wait, in the order the picture needs them:
// nothing on the screen changes before the file has passed the reader's checks.
#include "show_picture.h"

#include <cstring>

#include "gif_reader.h"
#include "lzw_decoder.h"

constexpr int dac_divisor = 4; // the file's 8-bit components to the DAC's 6 bits

// Registers 0 to color_count - 1 from the file; the rest keep the mode's colours.
static void load_palette() {
    static uint8_t components[3 * dac_entries];
    const text& table = picture_header.color_table;
    int count = static_cast<int>(table.size());
    // Eight components at a time, each byte divided by 4 on its own.
    static_assert(dac_divisor == 4);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, table.data() + i, 8);
        eight = (eight >> 2) & 0x3F3F3F3F3F3F3F3F;
        std::memcpy(components + i, &eight, 8);
    }
    for (; i < count; ++i)
        components[i] = static_cast<uint8_t>(static_cast<uint8_t>(table[i]) / dac_divisor);
    load_dac(0x3C7, 0);
    load_dac(0x3C8, 0);
    load_dac_string(0x3C9, components, count);
}

void show_picture(const text& file_name, bool create_missing) {
    open_binary(file_name, picture_file, create_missing);
    read_picture_header();
    prepare_decoder();
    set_screen_mode(video_mode::mode_13h);
    set_video_segment(frame_buffer_segment);
    if (picture_header.has_global_table) load_palette();
    fill_box(0, 0, mode13_width - 1, mode13_height - 1, picture_header.background_index);
    run_decoder();
}
