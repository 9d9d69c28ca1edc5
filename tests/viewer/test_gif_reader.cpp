// The picture file reader: what it keeps, what it skips, what it refuses.
#include "viewer_fixture.h"

using gif_reader = viewer_test;

// A small well-formed picture with fields that are easy to tell apart.
static test_gif sample() {
    test_gif g;
    g.background = 3;
    g.left = 3, g.top = 4, g.width = 5, g.height = 6;
    g.interlaced = true;
    g.min_code_size = 7;
    // With a minimum code size of 7, clear is 128 and end is 129, both 8 bits wide. They pack into
    // two bytes, so the first sub-block's length byte is 2, which the extension test relies on.
    g.codes = {{128, 8}, {129, 8}};
    return g;
}

static bool screen_shows(const std::vector<std::string>& rows, const std::string& line) {
    // The text may stand anywhere in a row, so blanks around it do not matter.
    for (const std::string& r : rows)
        if (r.find(line) != std::string::npos) return true;
    return false;
}

TEST_F(gif_reader, the_three_messages_end_the_program_on_the_text_screen) {
    test_gif aspect = sample();
    aspect.aspect = 49;
    test_gif trailer = sample();
    // A block is packed as it stands, so this puts the trailer byte where the reader expects an
    // extension or the image.
    trailer.blocks = {";"};
    test_gif zero_block = sample();
    zero_block.blocks = {std::string(1, '\0')};
    test_gif local = sample();
    local.local_table = true;
    test_gif local_only = local;
    local_only.global_table = false;
    // The cut keeps the 13 header bytes and the 6 of a two-colour table. The comment block then
    // claims 32 bytes but only 7 follow. The literal is split because the c of "comment" is a hex
    // digit and would be taken into the \x20 escape.
    std::string inside_extension = pack(sample()).substr(0, 13 + 6) + "!\xFE\x20"
                                                                      "comment";
    struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"aspect byte not 0", pack(aspect), "Bad screen descriptor."},
        {"trailer after the table", pack(trailer), "Unknown extension type."},
        {"block byte 0", pack(zero_block), "Unknown extension type."},
        {"empty file", "", "Unknown extension type."},
        {"ends after the screen descriptor", pack(sample()).substr(0, 13),
         "Unknown extension type."},
        {"ends inside an extension", inside_extension, "Unknown extension type."},
        {"local table", pack(local), "Can't handle local colormaps."},
        {"local table, no global table", pack(local_only), "Can't handle local colormaps."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(screen.mode, video_mode::text);
        testing::internal::CaptureStdout();
        bool ended = false;
        // The program's end arrives as a program_exit exception. If read_header simply returns,
        // ended stays false and the case fails.
        try {
            read_header(c.bytes);
        } catch (const program_exit& e) {
            ended = !e.after_error;
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended) << "a normal end, no run-time error";
        EXPECT_EQ(out, std::string(c.message) + "\n");
        EXPECT_TRUE(screen_shows(screen_rows(*m), c.message));
        EXPECT_EQ(m->mode, video_mode::text) << "no mode change";
        // Several cases expect the same message, so the screen is wiped; otherwise the text of an
        // earlier case could satisfy the search in a later one.
        clear_screen();
    }
}

TEST_F(gif_reader, extensions_of_every_kind_are_skipped) {
    test_gif plain = sample();
    test_gif with_blocks = sample();
    // The sub-blocks include one of 255 bytes, the most a length byte can state, and one holding
    // only a comma, the byte that introduces an image. A reader that looked for the comma instead
    // of stepping by lengths would stop there.
    with_blocks.blocks = {
        extension(graphic_control_label, {std::string("\x05\x0A\x00\x01", 4)}),
        extension(comment_label, {"Kolikkari", std::string(255, 'x'), ","}),
        extension(application_label, {"NETSCAPE2.0", std::string("\x01\x00\x00", 3)}),
        extension(plain_text_label, {std::string(12, '\x01'), "markkaa"}),
        extension(comment_label, {}), // no sub-blocks at all
    };
    // The picture without blocks goes first; both must give the same header and leave the file at
    // the same place.
    for (const test_gif& g : {plain, with_blocks}) {
        SCOPED_TRACE(g.blocks.size());
        read_header(pack(g));
        const picture_record& h = picture_header;
        EXPECT_EQ(h.background_index, 3);
        EXPECT_EQ(h.image_left, 3);
        EXPECT_EQ(h.image_top, 4);
        EXPECT_EQ(h.image_width, 5);
        EXPECT_EQ(h.image_height, 6);
        EXPECT_TRUE(h.interlaced);
        EXPECT_EQ(h.min_code_size, 7);
        EXPECT_EQ(read_file_byte(), 2) << "left at the length byte of the first sub-block";
        close_all_files();
    }
}

TEST_F(gif_reader, the_global_table_is_read_whole_and_its_size_counted_without_it) {
    struct {
        bool global_table;
        int table_bits;
        int color_count;
        size_t table_bytes;
    } cases[] = {{true, 0, 2, 6}, {true, 7, 256, 768}, {true, 3, 16, 48}, {false, 5, 64, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.color_count);
        test_gif g = sample();
        // The colour count is 2^(table_bits + 1) even with no table in the file: table_bits 5
        // gives 64 colours and 0 table bytes.
        g.global_table = c.global_table;
        g.table_bits = c.table_bits;
        g.packed_rest = 0x78; // colour resolution and sort flag: ignored
        // The bytes count down from 255, unlike the rising ones pack() fills in. As table_bytes is
        // the full size, three per colour, pack() adds none and the table read must equal
        // g.colors.
        for (size_t i = 0; i < c.table_bytes; ++i) g.colors += static_cast<char>(255 - i % 256);
        read_header(pack(g));
        const picture_record& h = picture_header;
        EXPECT_EQ(h.has_global_table, c.global_table);
        EXPECT_EQ(h.color_count, c.color_count);
        EXPECT_EQ(h.color_table, g.colors);
        EXPECT_EQ(h.image_width, 5) << "what follows the table is read in its place";
        EXPECT_EQ(h.min_code_size, 7);
        close_all_files();
    }
}

TEST_F(gif_reader, signature_and_screen_size_are_not_examined) {
    test_gif g = sample();
    // The explicit length of 6 keeps the leading zero byte, at which a plain literal would end.
    g.signature = std::string("\x00\xFFJPEG", 6);
    g.screen_width = 0;
    g.screen_height = 65535;
    read_header(pack(g));
    EXPECT_EQ(picture_header.image_height, 6);
    EXPECT_EQ(picture_header.min_code_size, 7);
}

// Stored words from 32768 up read as negative: 65526 is -10, and with width 30 the right edge is
// 20. The edge sum wraps as well: 32767 + 10 = 32777, which becomes -32759.
TEST_F(gif_reader, positions_and_sizes_are_signed_16_bit_and_edges_wrap) {
    struct {
        int left, top, width, height;
        int16_t image_left, image_top, right_edge, bottom_edge;
    } cases[] = {
        {65526, 40000, 30, 10, -10, -25536, 20, -25526},
        {32767, 32760, 10, 100, 32767, 32760, -32759, -32676},
        {0, 0, 320, 200, 0, 0, 320, 200},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.left);
        test_gif g = sample();
        // The fields take the unsigned values, and word() writes their low 16 bits, so 40000 goes
        // into the file unchanged and turns into -25536 only when read.
        g.left = c.left, g.top = c.top, g.width = c.width, g.height = c.height;
        read_header(pack(g));
        const picture_record& h = picture_header;
        EXPECT_EQ(h.image_left, c.image_left);
        EXPECT_EQ(h.image_top, c.image_top);
        EXPECT_EQ(h.right_edge, c.right_edge);
        EXPECT_EQ(h.bottom_edge, c.bottom_edge);
        close_all_files();
    }
}
