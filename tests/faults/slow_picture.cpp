// slow_picture FILE MEGABYTES: a 320 x 200 GIF that takes the viewer long to
// decode: its image data, every byte a sub-block of its own, starts with
// clear codes for about MEGABYTES of the file, then every pixel is its own
// 9-bit code (a clear code before the table would grow).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: slow_picture FILE MEGABYTES\n");
        return 2;
    }
    long megabytes = std::strtol(argv[2], nullptr, 10);
    if (megabytes < 0 || megabytes > 4000) return 2;
    constexpr long width = 320, height = 200;
    std::vector<uint8_t> data;
    uint64_t bits = 0;
    int bit_count = 0;
    auto put = [&](unsigned code) {
        bits |= static_cast<uint64_t>(code) << bit_count;
        for (bit_count += 9; bit_count >= 8; bit_count -= 8, bits >>= 8)
            data.push_back(static_cast<uint8_t>(bits));
    };
    constexpr unsigned clear = 256, end = 257;
    // After a clear the first code makes no entry: 253 codes end at entry 510.
    constexpr long codes_per_clear = 253;
    // Two bytes of the file (length and data) a byte of data, 9 bits a code.
    for (long i = 0, clears = megabytes * 1000000 / 2 * 8 / 9; i < clears; ++i) put(clear);
    long pixels = width * height;
    for (long i = 0; i < pixels; ++i) {
        if (i % codes_per_clear == 0) put(clear);
        put(static_cast<unsigned>((i * 7 + i / width) & 0xff));
    }
    put(end);
    if (bit_count > 0) data.push_back(static_cast<uint8_t>(bits));

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    auto word = [&](long v) {
        std::fputc(static_cast<int>(v & 0xff), f);
        std::fputc(static_cast<int>((v >> 8) & 0xff), f);
    };
    std::fputs("GIF89a", f);
    word(width);
    word(height);
    std::fputc(0xf7, f); // a global table of 256 colours
    std::fputc(0, f);
    std::fputc(0, f);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) std::fputc((i * (c + 3)) & 0xff, f);
    std::fputc(',', f);
    word(0);
    word(0);
    word(width);
    word(height);
    std::fputc(0, f);
    std::fputc(8, f); // the minimum code size
    for (uint8_t byte : data) {
        std::fputc(1, f);
        std::fputc(byte, f);
    }
    std::fputc(0, f);
    std::fputc(';', f);
    return std::fclose(f) == 0 ? 0 : 1;
}
