// The variable-length-code LZW of the image data, the bit reader over its
// sub-blocks and the raster writer (plain or interlaced rows). The codes are
// decoded into a run of pixels, which the raster writer then lays out in rows
// a run at a time; the loop stops after the very code it would have stopped
// after had every pixel gone to the screen as it was decoded.
#include "lzw_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console.h"
#include "gif_reader.h"

// The decoded pixels: those not laid out yet behind the ones already laid
// out, which stay as the strings' source until the run is moved down to keep
// only the newest history_kept. Room behind for a run's worth, the longest
// string and the 16-pixel copies that reach past its end.
constexpr int run_size = 8192;
constexpr int history_size = 131072;
constexpr int history_kept = 65536;
constexpr int copy_slack = 32;
constexpr int chunk_size = 16; // pixels a copy moves at once
constexpr int load_size = 8;   // bytes the bit reader loads at once
// A code starts at one of the 8 bits of the byte it is loaded from.
static_assert(7 + largest_code_width <= 8 * load_size);
// A code starts with fewer than run_size pixels not laid out, the first of
// them below history_size (older pixels are moved down first), and writes at
// most longest_string pixels, the last chunk reaching chunk_size - 1 past them.
static_assert(copy_slack >= chunk_size - 1);
static_assert(history_kept < history_size);
// The image data, its sub-blocks joined: up to data_end read from the file,
// from the bit reader's position on not taken yet; data_ended once the
// sub-block of length 0 (or the end of the file) is read. 8 bytes of room
// behind, so that the bit reader may load 8 at once.
constexpr int joined_size = 4096;

// Each entry's string lies in the pixels decoded before it: place says where it
// starts among them (negative once moved out). A string still there is
// copied from there, 16 pixels at a time; an older one is followed back
// through prefix and suffix, a pixel at a time. The lengths of entries not
// made give the loop one test for a code that is no string: the clear and end
// codes, the next free code and those above it. The table, the decoded pixels
// and the joined data in one block, at fixed distances from each other: the
// loop can reach them from fewer registers.
struct decoder_memory {
    string_table strings;
    uint8_t joined[joined_size + load_size];
    uint8_t pixels[history_size + run_size + longest_string + copy_slack];
};
// Every code indexes the table (a spare slot behind for next_free at 4096),
// a walk's mask keeps it there, and no length of a string reaches no_string.
static_assert(table_size == 1 << largest_code_width);
static_assert(sizeof string_table::suffix == table_size + 1);
static_assert(no_string > longest_string + 1);
static decoder_memory memory;
string_table& strings = memory.strings;

// The first of the decoded pixels not laid out yet, and how far the loop may
// decode before it looks again (the run full, the bottom, or as many codes as
// the bytes in hand hold): in memory, where the loop compares with it
// without holding a register for it.
static int laid_up_to;
static int look_again_at;

int16_t clear_code;
int16_t end_code;
int16_t first_free_code;
int16_t next_free_code;
static int16_t start_width;
int16_t code_width;
int16_t code_mask;
int16_t previous_code;
int16_t first_pixel;

static int data_end;
static bool data_ended;
static text block_bytes;

int16_t pixel_x;
int16_t pixel_y;
int32_t row_offset;
static uint16_t row_step;
static uint16_t pass_number; // 0 to 3, then 4 and more once every pass is done
bool past_bottom;
// The decoded pixels from the image's first up to the row change that sets
// past_bottom (a row holds the same number of them every time), and those
// laid out so far.
static int64_t pixels_to_bottom;
static int64_t pixels_laid_out;
// The shown pixels of the current row not stored yet, when a run ends inside
// the row: the row goes to the frame buffer at once when it is done, and when
// decoding stops.
static uint8_t row_pixels[mode13_width];
static int row_pixel_count;
static uint16_t row_pixels_offset;

constexpr int last_screen_row = mode13_height - 1;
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

// The row after y in the image's order; a pass with no row inside the image is
// skipped.
static int16_t next_row(int16_t y, uint16_t& step, uint16_t& pass) {
    const picture_record& h = picture_header;
    if (!h.interlaced) return static_cast<int16_t>(y + 1);
    y = static_cast<int16_t>(y + step);
    while (pass <= last_pass && y >= h.bottom_edge) {
        ++pass;
        if (pass > last_pass) break;
        y = static_cast<int16_t>(h.image_top + passes[pass].first_row);
        step = passes[pass].row_step;
    }
    return y;
}

static void advance_row() {
    store_row_pixels();
    pixel_y = next_row(pixel_y, row_step, pass_number);
    pixel_x = picture_header.image_left;
    row_offset = mode13_width * static_cast<int32_t>(pixel_y);
    past_bottom = pixel_y > last_screen_row;
}

// Columns right of the screen are counted but not stored; rows are not
// tested here, and the offset keeps only its low 16 bits.
static void put_pixel(int v) {
    if (pixel_x < mode13_width)
        poke_video(static_cast<uint16_t>(pixel_x + row_offset), static_cast<uint8_t>(v));
    pixel_x = static_cast<int16_t>(pixel_x + 1);
    if (pixel_x == picture_header.right_edge) advance_row();
}

// count pixels, as put_pixel would write them one by one. A column left of the
// screen or a count to right_edge that wraps round (pixel_x at or past it)
// goes pixel by pixel, as put_pixel goes; a whole shown row goes to the frame
// buffer straight from values.
static void put_pixels(const uint8_t* values, int count) {
    const int16_t right_edge = picture_header.right_edge;
    pixels_laid_out += count;
    while (count > 0) {
        if (pixel_x < 0 || pixel_x >= right_edge) {
            store_row_pixels();
            put_pixel(*values++);
            --count;
            continue;
        }
        int run = std::min(count, right_edge - pixel_x);
        int shown = std::min(run, mode13_width - pixel_x);
        bool row_done = pixel_x + run == right_edge;
        if (shown > 0) {
            uint16_t offset = static_cast<uint16_t>(pixel_x + row_offset);
            if (row_pixel_count == 0 && row_done) {
                poke_video_string(offset, values, shown);
            } else {
                if (row_pixel_count == 0) row_pixels_offset = offset;
                // The row's shown pixels so far end where this part starts, at
                // pixel_x; shown ends at column 320 at the latest.
                std::memcpy(row_pixels + row_pixel_count, values, static_cast<size_t>(shown));
                row_pixel_count += shown;
            }
        }
        pixel_x = static_cast<int16_t>(pixel_x + run);
        values += run;
        count -= run;
        if (row_done) advance_row();
    }
}

// ---------------------------------------------------------------- bit reader

// Sub-blocks after the bytes not taken yet (moved to the front of the joined
// data) until it is nearly full or the data has ended; never a byte
// past the sub-block of length 0. Takes and gives back the bit reader's
// position: bits from the start of the joined data.
static int read_sub_blocks(int bit_at) {
    int next = bit_at >> 3;
    int kept = data_end - next;
    std::memmove(memory.joined, memory.joined + next, static_cast<size_t>(kept));
    data_end = kept;
    // A sub-block is read only while all of it fits: data_end stays within
    // joined_size.
    static_assert(joined_size >= largest_sub_block);
    while (!data_ended && data_end <= joined_size - largest_sub_block) {
        int length = read_file_byte();
        if (length == 0) {
            data_ended = true;
            break;
        }
        block_bytes.assign(static_cast<size_t>(length), ' '); // within the reserved capacity
        read_bytes(picture_file, block_bytes);
        std::memcpy(memory.joined + data_end, block_bytes.data(), static_cast<size_t>(length));
        data_end += length;
    }
    std::memset(memory.joined + data_end, 0, load_size);
    return bit_at & 7;
}

static void flush_decoded(int count);

// The next code, lowest bits first: 8 bytes loaded from the byte that holds
// its first bit, shifted and masked. The position is all the state, so a code
// costs one load and a few operations, and the next code's load does not wait
// for this one's. The loop takes no more codes this way than codes_in_hand
// allows.
// Unsigned, as the loop's counters are: a 32-bit index needs no widening.
static inline unsigned read_code(const decoder_memory& m, unsigned& bit_at, unsigned width,
                                 unsigned mask) {
    uint64_t eight;
    // bit_at + width is within the data_end bytes read (codes_in_hand or
    // make_room saw to that), so the load from bit_at's byte ends at most
    // load_size - 1 bytes past data_end <= joined_size.
    static_assert(load_size == sizeof eight);
    std::memcpy(&eight, m.joined + (bit_at >> 3), load_size);
    unsigned code = static_cast<unsigned>(eight >> (bit_at & 7)) & mask;
    bit_at += width;
    return code;
}

// Where a code may reach past the bytes read: more sub-blocks. A code that
// needs a bit past the end of the data is the run-time error, once the
// pixels so far are drawn. Takes and gives back the position by value, so
// that the loop keeps it in a register.
[[gnu::noinline]] static unsigned make_room(unsigned bit_at, unsigned width, int decoded_count) {
    auto past_end = [&] { return bit_at + width > static_cast<unsigned>(data_end) * 8; };
    if (past_end()) {
        if (!data_ended) bit_at = static_cast<unsigned>(read_sub_blocks(static_cast<int>(bit_at)));
        if (past_end()) {
            flush_decoded(decoded_count);
            store_row_pixels(); // what is decoded stays drawn
            fail("Illegal function call");
        }
    }
    return bit_at;
}

// read_code, looking at the end of the bytes read first.
static inline unsigned read_code_checked(unsigned& bit_at, unsigned width, unsigned decoded_count) {
    bit_at = make_room(bit_at, width, static_cast<int>(decoded_count));
    return read_code(memory, bit_at, width, (1u << width) - 1);
}

// How many codes read_code may take from here without passing the bytes
// read: a code takes at most 12 bits.
static int codes_in_hand(unsigned bit_at) {
    return (data_end * 8 - static_cast<int>(bit_at)) / largest_code_width;
}

// ---------------------------------------------------------------- decoder

// The pixels from the raster writer's place to the next row change that sets
// past_bottom: the rest of this row, then rows of the same length, each as
// put_pixel counts it (a width of 0 goes all round the 16-bit columns).
static int64_t count_pixels_to_bottom() {
    const picture_record& h = picture_header;
    int64_t row_length = static_cast<uint16_t>(h.right_edge - h.image_left);
    if (row_length == 0) row_length = 65536;
    int64_t rest_of_row = static_cast<uint16_t>(h.right_edge - pixel_x);
    if (rest_of_row == 0) rest_of_row = 65536;
    int16_t y = pixel_y;
    if (!h.interlaced) {
        // One row down at a time, wrapping from 32767 to -32768: the first
        // row past the screen's last is the next one, or the one below it.
        bool next_is_past = y >= last_screen_row && y != INT16_MAX;
        int64_t rows = next_is_past ? 1 : static_cast<uint16_t>(last_screen_row + 1 - y);
        return rest_of_row + (rows - 1) * row_length;
    }
    uint16_t step = row_step, pass = pass_number;
    for (int64_t rows = 1;; ++rows) {
        y = next_row(y, step, pass);
        if (y > last_screen_row) return rest_of_row + (rows - 1) * row_length;
    }
}

// Each root at its own code, of length 1, for as many roots as there can be.
constexpr int most_roots = 1 << largest_min_code_size;
constexpr auto root_places = [] {
    std::array<int32_t, most_roots> places{};
    for (int root = 0; root < most_roots; ++root) places[root] = root;
    return places;
}();
constexpr auto root_entries = [] {
    std::array<string_table::length_prefix, most_roots> entries{};
    entries.fill({1, 0});
    return entries;
}();

// The entries from first_free_code up to lengths_set may hold lengths of
// strings; those above are no_string. All of them at the start: the table is
// marked once.
static int lengths_set = table_size;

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
    code_mask = static_cast<int16_t>((1 << start_width) - 1);
    previous_code = 0;
    first_pixel = 0;

    data_end = 0;
    data_ended = false;
    block_bytes.reserve(largest_sub_block);

    // A root's place is where it was last decoded: at first its own code,
    // where the decoder puts the roots before the image's pixels.
    // Copied from tables made at compile time: a loop writing them was a
    // quarter of the start's own work.
    size_t roots = static_cast<size_t>(clear_code);
    std::memcpy(strings.place, root_places.data(), roots * sizeof(int32_t));
    std::memcpy(strings.entry, root_entries.data(), roots * sizeof(string_table::length_prefix));
    // From the clear code on no strings: only the entries the last decode
    // may have made (or the roots of a larger root size) are marked again.
    static_assert(no_string == 0xFFFF);
    std::memset(
        strings.entry + clear_code, 0xFF,
        sizeof(string_table::length_prefix) *
            static_cast<size_t>(std::min(std::max(lengths_set, clear_code + 2), table_size + 1) -
                                clear_code));
    lengths_set = first_free_code;
    row_pixel_count = 0;
    pixel_x = h.image_left;
    pixel_y = h.image_top;
    row_offset = mode13_width * static_cast<int32_t>(h.image_top);
    row_step = passes[0].row_step;
    pass_number = 0;
    past_bottom = false;
    pixels_laid_out = 0;
    pixels_to_bottom = count_pixels_to_bottom();
}

// Decoded pixels from laid_up_to to count to the raster writer.
static void flush_decoded(int count) {
    put_pixels(memory.pixels + laid_up_to, count - laid_up_to);
}

// 16 pixels from one place to another, read before written: a string at
// least that far behind its copy comes out right, chunk by chunk.
using chunk = uint8_t __attribute__((vector_size(16)));
static inline void copy_16(uint8_t* to, const uint8_t* from) {
    chunk c;
    std::memcpy(&c, from, 16);
    std::memcpy(to, &c, 16);
}

// length pixels from where they were decoded before, at least length behind.
static inline void copy_string(uint8_t* to, const uint8_t* from, unsigned length) {
    copy_16(to, from);
    if (length > 16) {
        copy_16(to + 16, from + 16);
        for (unsigned at = 32; at < length; at += 16) copy_16(to + at, from + at);
    }
}

// Decodes codes into the decoded pixels until the end code or a code that stops
// decoding; each time the run is full, or a code takes it to the row change
// that sets past_bottom, it goes to the raster writer.
static void decode_codes() {
    decoder_memory& m = memory;
    string_table& t = m.strings;
    // Fixed for the whole image; held here, where no pixel store can change them.
    const unsigned clear = static_cast<unsigned>(clear_code);
    const unsigned first_free = static_cast<unsigned>(first_free_code);
    unsigned next_free = static_cast<unsigned>(next_free_code);
    unsigned width = static_cast<unsigned>(code_width);
    unsigned mask = (1u << width) - 1;
    // The width grows by one when an entry takes next_free to grow_at
    // (2^width) or past it: at code sizes 0 and 1 first_free is already
    // there, and the width catches up one bit an entry. At 12 bits next_free
    // stops at 4096 (each new entry then goes to the spare slot): grow_at
    // 4097 takes it back there.
    unsigned grow_at = 1u << width;
    if (next_free >= table_size) grow_at = table_size + 1;
    unsigned bit_at = 0;
    unsigned previous = 0, previous_length = 1;
    // The roots first, each at its own code, as if decoded before the image
    // and laid out already: every root has a place from the start.
    for (unsigned root = 0; root < clear; ++root) m.pixels[root] = static_cast<uint8_t>(root);
    unsigned n = clear; // pixels decoded
    laid_up_to = static_cast<int>(clear);
    lengths_set = table_size; // until the decode ends with a known next_free
    look_again_at = 0;
    auto finish = [&] {
        lengths_set = static_cast<int>(next_free);
        next_free_code = static_cast<int16_t>(next_free);
        code_width = static_cast<int16_t>(width);
        code_mask = static_cast<int16_t>(mask);
        previous_code = static_cast<int16_t>(previous);
        // The previous string's first pixel: the previous code's pixels are the
        // last decoded, also after a clear code (the roots before the image
        // are none of them).
        first_pixel = previous_length <= n - clear ? m.pixels[n - previous_length] : 0;
        flush_decoded(static_cast<int>(n));
    };
    // The data starts in the state right after a clear code, whether or not
    // its first code is one: encoders that leave it out mean exactly that.
    unsigned code = read_code_checked(bit_at, width, n);
    for (;;) {
        while (code == clear) {
            // The entries made since the last clear are no strings again.
            std::memset(t.entry + first_free, 0xFF,
                        sizeof(string_table::length_prefix) * (next_free - first_free));
            next_free = first_free;
            width = start_width;
            mask = (1u << width) - 1;
            grow_at = 1u << width;
            code = read_code_checked(bit_at, width, n);
        }
        // Only a root code can start the table again.
        if (code >= clear) return finish();
        previous = code;
        previous_length = 1;
        // n - laid_up_to < run_size: a clear code adds no pixel to the code before it.
        m.pixels[n++] = static_cast<uint8_t>(code);
        look_again_at = static_cast<int>(n); // the codes in hand are counted again
        for (;;) {
            if (n < static_cast<unsigned>(look_again_at)) {
                // Unchecked: look_again_at is at most in_hand pixels past the look,
                // and every code read here adds a pixel or leaves the loop,
                // so at most in_hand codes are read: all within the bytes read.
                code = read_code(m, bit_at, width, mask);
            } else {
                // The run to the raster writer when it is full or at the
                // bottom; more sub-blocks when few bytes are left; then the
                // next look, after no more pixels than the run has room for
                // and no more codes than the bytes in hand.
                int decoded = static_cast<int>(n);
                if (decoded - laid_up_to >= run_size ||
                    pixels_laid_out + (decoded - laid_up_to) >= pixels_to_bottom) {
                    flush_decoded(decoded);
                    laid_up_to = decoded;
                    // past_bottom as the last code left it: a code that runs
                    // on into the next interlace pass brings the row back up,
                    // and the count starts again from there.
                    if (past_bottom) return finish();
                    if (pixels_laid_out >= pixels_to_bottom)
                        pixels_to_bottom = pixels_laid_out + count_pixels_to_bottom();
                    if (decoded >= history_size) {
                        // Only the newest pixels stay as the strings' source.
                        int moved = decoded - history_kept;
                        // The walk's last pixels for the strings that may
                        // move out: each string's own last pixel.
                        for (unsigned e = first_free; e < next_free; ++e)
                            if (t.place[e] >= 0)
                                t.suffix[e] = m.pixels[t.place[e] + t.entry[e].length - 1];
                        std::memmove(m.pixels, m.pixels + moved, history_kept);
                        for (int32_t& place : t.place) place = std::max(place - moved, -1);
                        n = history_kept;
                        decoded = laid_up_to = history_kept;
                    }
                }
                if (!data_ended && data_end - static_cast<int>(bit_at >> 3) < joined_size / 4)
                    bit_at = static_cast<unsigned>(read_sub_blocks(static_cast<int>(bit_at)));
                int in_hand = codes_in_hand(bit_at);
                look_again_at = static_cast<int>(std::min<int64_t>(
                    {laid_up_to + run_size, laid_up_to + pixels_to_bottom - pixels_laid_out,
                     decoded + in_hand}));
                code = in_hand > 0 ? read_code(m, bit_at, width, mask)
                                   : read_code_checked(bit_at, width, n);
            }
            // Every code starts below laid_up_to + run_size (look_again_at and the look see
            // to that) and laid_up_to below history_size (older pixels are moved
            // down first): with at most longest_string pixels and the last
            // chunk's chunk_size - 1 over, the pixels' size holds it.
            uint8_t* to = m.pixels + n;
            // code <= mask <= 4095: inside the table.
            unsigned length = t.entry[code].length;
            if (length <= longest_string) {
                // A root or an entry of the table, on one path: whether a code
                // is a root is as hard to foretell as the picture itself.
                // At or past 0 and ending before n, in one comparison.
                uint32_t back = static_cast<uint32_t>(t.place[code]);
                if (uint64_t{back} + static_cast<uint64_t>(length) <= static_cast<uint64_t>(n)) {
                    // Read from before n, up to chunk_size - 1 past the string.
                    copy_string(to, m.pixels + back, length);
                } else {
                    // Older than the pixels kept, or planted: back through
                    // the table to the root, one step a pixel.
                    // at < length <= longest_string; walk masked to the table.
                    unsigned walk = code;
                    for (unsigned at = length - 1; at > 0; --at) {
                        to[at] = t.suffix[walk];
                        walk = static_cast<unsigned>(t.entry[walk].prefix) & (table_size - 1);
                    }
                    *to = static_cast<uint8_t>(walk);
                }
                // From now on the string's newest place: what is used often
                // stays among the pixels kept.
                t.place[code] = static_cast<int32_t>(n);
            } else {
                if (code == clear) break;
                if (code != next_free) return finish(); // the end code, no entry, or too long
                // Not in the table yet: the previous string, the last pixels
                // decoded, followed by its own first pixel.
                length = previous_length;
                if (length >= longest_string) return finish();
                // The previous string's pixels are the last length decoded:
                // from is at or past the roots before the image, or past 0
                // once moved down (history_kept > longest_string). The copy
                // reads each chunk before writing it, length behind.
                static_assert(history_kept > longest_string);
                const uint8_t* from = to - length;
                copy_string(to, from, length);
                to[length] = *from;
                ++length;
            }
            // Entry next_free: the previous string, which starts
            // previous_length before n, followed by this one's first pixel.
            // Once the table is full it goes to the spare slot: next_free is
            // at most table_size, the arrays' last index.
            t.place[next_free] = static_cast<int32_t>(n - previous_length);
            // Length and prefix as one 32-bit word, the length in the low half.
            static_assert(std::endian::native == std::endian::little);
            uint32_t length_prefix = (previous_length + 1) | previous << 16;
            std::memcpy(&t.entry[next_free], &length_prefix, sizeof length_prefix);
            ++next_free;
            if (next_free >= grow_at) {
                if (width < largest_code_width) {
                    ++width;
                    mask = (1u << width) - 1;
                    grow_at = 1u << width;
                } else {
                    next_free = table_size;
                    grow_at = table_size + 1;
                }
            }
            n += length;
            previous = code;
            previous_length = length;
        }
    }
}

void run_decoder() {
    if (picture_header.min_code_size > largest_min_code_size) return;
    decode_codes();
    store_row_pixels();
}
