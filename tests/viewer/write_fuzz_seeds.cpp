// write_fuzz_seeds FOLDER
// Writes the seed pictures of the fuzz target: small streams that reach every
// branch of the reader and the decoder, packed from their descriptions.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gif_fixture.h"

static test_gif picture(int width, int height, int min_code_size, std::vector<lzw_code> codes) {
    test_gif g;
    g.table_bits = 7;
    g.width = width, g.height = height;
    g.min_code_size = min_code_size;
    g.codes = std::move(codes);
    return g;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<std::pair<std::string, test_gif>> seeds;

    seeds.push_back({"clear-a-b", picture(3, 1, 2, with_widths(2, {4, 1, 6, 5}))});
    test_gif extensions = picture(3, 1, 2, with_widths(2, {4, 1, 6, 7, 5}));
    extensions.blocks = {
        extension(graphic_control_label, {std::string("\x05\x0A\x00\x01", 4)}),
        extension(comment_label, {"Kolikkari"}),
        extension(application_label, {"NETSCAPE2.0", std::string("\x01\x00\x00", 3)}),
        extension(plain_text_label, {})};
    seeds.push_back({"extensions", extensions});
    test_gif interlaced = picture(4, 9, 2, pixel_codes(2, std::vector<int>(36, 3)));
    interlaced.interlaced = true;
    seeds.push_back({"interlaced", interlaced});

    std::vector<int> filling = {256};
    for (int j = 0; j < 3900; ++j) filling.push_back(j % 256);
    filling.insert(filling.end(), {4095, 256, 7, 258, 257});
    seeds.push_back({"full-table", picture(64, 64, 8, with_widths(8, filling))});

    // Code sizes 0 and 1, where the width catches up a bit an entry: the
    // table filled without a clear code (over 4 KiB of codes), then its
    // newest entry and a code past it.
    for (int size : {0, 1}) {
        int clear = 1 << size;
        std::vector<int> small = {clear};
        for (int j = 0; j < 4100; ++j) small.push_back(j / 3 % clear);
        small.insert(small.end(), {4095, clear + 2, clear, 0, 0, clear + 2, clear + 1});
        seeds.push_back({"code-size-" + std::to_string(size) + "-full-table",
                         picture(64, 70, size, with_widths(size, small))});
    }

    std::vector<int> growing;
    for (int i = 0; i < 40; ++i) growing.insert(growing.end(), {4, 1});
    growing.insert(growing.end(), {4, 2});
    for (int code = 6; code <= 40; ++code) growing.push_back(code);
    growing.push_back(5);
    test_gif tall = picture(4, 220, 2, with_widths(2, growing));
    tall.top = 190;
    seeds.push_back({"tall", tall});

    // Interlaced and a row taller than the screen: the code that runs past
    // row 200 goes on into the next pass.
    std::vector<int> strings = {4, 2};
    for (int code = 6; code <= 24; ++code) strings.push_back(code);
    strings.push_back(5);
    test_gif tall_interlaced = picture(1, 201, 2, with_widths(2, strings));
    tall_interlaced.interlaced = true;
    seeds.push_back({"tall-interlaced", tall_interlaced});

    test_gif wide = picture(400, 2, 2, pixel_codes(2, std::vector<int>(800, 1)));
    wide.left = 65500; // negative
    seeds.push_back({"wide-negative-left", wide});
    seeds.push_back(
        {"code-size-11", picture(2, 1, 11, {{2048, 12}, {2047, 12}, {2047, 12}, {2049, 12}})});
    seeds.push_back({"code-size-12", picture(2, 1, 12, {{1, 8}})});
    seeds.push_back({"after-clear", picture(8, 1, 2, with_widths(2, {4, 1, 4, 6, 6, 5}))});
    seeds.push_back({"runs-out", picture(8, 1, 2, with_widths(2, {4, 1, 2}))});
    test_gif local = picture(1, 1, 2, with_widths(2, {4, 1, 5}));
    local.local_table = true;
    seeds.push_back({"local-table", local});
    test_gif no_table = picture(1, 1, 2, with_widths(2, {4, 1, 5}));
    no_table.global_table = false;
    seeds.push_back({"no-global-table", no_table});
    test_gif small_blocks = picture(16, 4, 2, pixel_codes(2, std::vector<int>(64, 2)));
    small_blocks.sub_block_size = 1;
    seeds.push_back({"one-byte-sub-blocks", small_blocks});

    for (auto& [name, g] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name + ".gif", std::ios::binary);
        out << pack(g);
        if (!out) return 1;
    }
    return 0;
}
