// Build step: turns the console font files into the C++ glyph tables of code
// page 437. Usage: make_font_tables 8x16.psf 8x8.psf uni-8x8.psf out.cpp
// The 8x8 font is code page 865, which differs from 437 at 9Bh, 9Dh and AFh;
// those three come from the Unicode font through its Unicode table.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

struct psf_font {
    int height = 0;
    int glyphs = 0;
    std::vector<uint8_t> bitmaps;
    std::map<uint16_t, int> glyph_of; // Unicode table, when the file has one
};

static bool read_psf1(const char* path, psf_font& font) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return false;
    int mode = data[2];
    font.height = data[3];
    font.glyphs = (mode & 1) ? 512 : 256;
    size_t size = static_cast<size_t>(font.glyphs) * font.height;
    if (data.size() < 4 + size) return false;
    font.bitmaps.assign(data.begin() + 4, data.begin() + 4 + size);
    if (mode & 2) {
        size_t at = 4 + size;
        for (int glyph = 0; glyph < font.glyphs && at + 1 < data.size();) {
            uint16_t code = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
            at += 2;
            if (code == 0xFFFF)
                ++glyph;
            else if (code != 0xFFFE)
                font.glyph_of.emplace(code, glyph);
        }
    }
    return true;
}

static void write_table(FILE* out, const char* name, const std::vector<uint8_t>& bitmaps,
                        int height) {
    std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, height);
    for (int c = 0; c < 256; ++c) {
        std::fprintf(out, "    {");
        for (int r = 0; r < height; ++r)
            std::fprintf(out, "0x%02x%s", bitmaps[c * height + r], r + 1 < height ? "," : "");
        std::fprintf(out, "}, // %02X\n", c);
    }
    std::fprintf(out, "};\n\n");
}

int main(int argc, char** argv) {
    psf_font big, small, unicode;
    if (argc != 5 || !read_psf1(argv[1], big) || !read_psf1(argv[2], small) ||
        !read_psf1(argv[3], unicode) || big.height != 16 || small.height != 8 ||
        unicode.height != 8) {
        std::fprintf(stderr, "make_font_tables: cannot read the font files\n");
        return 1;
    }
    // Where code page 865 has other letters than 437: cent, yen, right guillemet.
    const struct {
        int code;
        uint16_t unicode;
    } cp437_only[] = {{0x9B, 0x00A2}, {0x9D, 0x00A5}, {0xAF, 0x00BB}};
    std::vector<uint8_t> eight(small.bitmaps.begin(), small.bitmaps.begin() + 256 * 8);
    for (auto [code, point] : cp437_only) {
        auto found = unicode.glyph_of.find(point);
        if (found == unicode.glyph_of.end()) {
            std::fprintf(stderr, "make_font_tables: U+%04X missing\n", point);
            return 1;
        }
        for (int r = 0; r < 8; ++r) eight[code * 8 + r] = unicode.bitmaps[found->second * 8 + r];
    }
    FILE* out = std::fopen(argv[4], "w");
    if (!out) return 1;
    std::fprintf(out, "// Generated at build time from the console fonts; do not edit.\n"
                      "#include \"font.h\"\n\n");
    write_table(out, "font_8x8", eight, 8);
    write_table(out, "font_8x16",
                std::vector<uint8_t>(big.bitmaps.begin(), big.bitmaps.begin() + 256 * 16), 16);
    return std::fclose(out) == 0 ? 0 : 1;
}
