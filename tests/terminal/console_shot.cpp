// console_shot BUILD_DIR FONT.psf.gz OUT.ppm
// A tool, run by hand: the title by tauluri on an 80 x 25 pseudo-terminal
// with TERM=linux, each cell drawn with the glyph a Linux console font (PSF 1
// with its Unicode table, as Debian ships them) has for its character, in
// the console's 16 colours; a character the font lacks is counted, said,
// and drawn as the font's replacement glyph would be (a filled box).
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

#include "pty_terminal.h"

// Filled by read_psf: a glyph is 8 pixels wide, one byte a row, and starts at its index times
// height in glyphs. Several characters may lead to one glyph.
struct psf_font {
    int height = 0;
    std::vector<uint8_t> glyphs; // height bytes each
    std::map<uint32_t, int> glyph_of;
};

// False for a file that cannot be opened, has another format, is cut short in its glyphs or has no
// Unicode table; font may be partly filled by then.
static bool read_psf(const std::string& file, psf_font& font) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (!in) return false;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    gzclose(in);
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return false; // PSF 1 only
    int count = data[2] & 1 ? 512 : 256;
    font.height = data[3];
    // The table follows the 4-byte header and the glyphs: 256 glyphs of 16 bytes put it at 4100.
    size_t at = 4 + static_cast<size_t>(count) * font.height;
    if (data.size() < at) return false;
    font.glyphs.assign(data.begin() + 4, data.begin() + static_cast<long>(at));
    if (!(data[2] & 2)) return false;
    // The table has one list per glyph, in glyph order, of 16-bit values, low byte first, ended by
    // 0xFFFF.
    for (int g = 0; g < count && at + 1 < data.size(); ++g)
        for (;;) {
            uint32_t u = data[at] | data[at + 1] << 8;
            at += 2;
            // at already points past the pair, so the second test keeps the next turn's read
            // inside the data.
            if (u == 0xFFFF || at + 1 >= data.size()) break;
            if (u != 0xFFFE) font.glyph_of.emplace(u, g);
        }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: console_shot BUILD_DIR FONT.psf.gz OUT.ppm\n");
        return 2;
    }
    // start changes to another folder before it runs the program, so a relative path would no
    // longer lead to it.
    std::string build = std::filesystem::absolute(argv[1]);
    psf_font font;
    if (!read_psf(argv[2], font)) {
        std::fprintf(stderr, "console_shot: %s is no PSF 1 font with a Unicode table\n", argv[2]);
        return 1;
    }
    std::string folder = std::filesystem::temp_directory_path() / "kolikkari-console-shot";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(build + "/rahvik.gif", folder + "/rahvik.gif",
                               std::filesystem::copy_options::overwrite_existing);
    constexpr int columns = 80, rows = 25;
    // Answered as the console answers: no double-width lines, no graphics.
    pty_terminal t(columns, rows, answers::silent);
    // Sent by pty_terminal when the program's output holds the question ESC [ c.
    t.scripted_answer = "\x1b[1;80R\x1b[?6c";
    // The console's own colours: the VGA's 16.
    static const uint8_t vga[16][3] = {
        {0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
        {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
        {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
        {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
    VTermState* state = vterm_obtain_state(t.vt);
    for (int i = 0; i < 16; ++i) {
        VTermColor c;
        vterm_color_rgb(&c, vga[i][0], vga[i][1], vga[i][2]);
        vterm_state_set_palette_color(state, i, &c);
    }
    t.start(build + "/tauluri", folder, {"TERM=linux", "KOLIKKARI_FRONT_END=terminal"});
    t.pump_for(1500);
    int width = columns * 8, height = rows * font.height, missing = 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(t.screen, VTermPos{r, c}, &cell);
            // k.rgb below needs plain colours, and palette colours become the VGA ones set above.
            vterm_screen_convert_color_to_rgb(t.screen, &cell.fg);
            vterm_screen_convert_color_to_rgb(t.screen, &cell.bg);
            if (cell.attrs.reverse) std::swap(cell.fg, cell.bg);
            uint32_t u = cell.chars[0] ? cell.chars[0] : ' ';
            auto found = font.glyph_of.find(u);
            const uint8_t* glyph = nullptr;
            if (found != font.glyph_of.end())
                glyph = &font.glyphs[static_cast<size_t>(found->second) * font.height];
            else
                std::fprintf(stderr, "missing U+%04X at %d, %d\n", u, r, c), ++missing;
            for (int y = 0; y < font.height; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Bit 7 is the leftmost pixel. The box for a missing glyph covers columns 1 to
                    // 6 from row 2 down.
                    bool ink = glyph ? (glyph[y] >> (7 - x) & 1) : (x > 0 && x < 7 && y > 1);
                    const VTermColor& k = ink ? cell.fg : cell.bg;
                    // With a 16-row font, row 1, column 2, y 0, x 0 is at (16 * 640 + 16) * 3 =
                    // 30768.
                    uint8_t* p =
                        &rgb[(static_cast<size_t>(r * font.height + y) * width + c * 8 + x) * 3];
                    p[0] = k.rgb.red;
                    p[1] = k.rgb.green;
                    p[2] = k.rgb.blue;
                }
        }
    // The picture is complete by now, so what the program does on this key cannot alter it. It
    // gets 5 s to end; t's destructor kills it if it is still running.
    t.send(" ");
    t.wait_for_end(5000);
    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), out);
    std::fclose(out);
    std::printf("%d cells of %d drawn with a glyph the font lacks\n", missing, columns * rows);
    // missing counts cells, so a character used ten times counts ten.
    return missing == 0 ? 0 : 1;
}
