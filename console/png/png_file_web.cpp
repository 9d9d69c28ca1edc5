// PNG writing in the page, without libpng: the pixels in stored (uncompressed)
// deflate blocks, which every PNG reader takes. Only the driver's shots in the
// page's test build use it.
#include <cstdio>
#include <vector>

#include "palette.h"
#include "png_file.h"

// CRC-32 bit by bit, lowest bit first. The result is the running value; the final inversion is
// left to the caller, as chunk does.
static uint32_t crc_of(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
}

// Appends v with its highest byte first, the order PNG and the zlib checksum use: 320 becomes 00
// 00 01 40.
static void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG chunk is length, name, body and CRC. The length counts the body alone, while the CRC
// covers name and body, which is why the two are joined first. name must have at least four
// characters.
static void chunk(std::vector<uint8_t>& out, const char* name, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> named(name, name + 4);
    named.insert(named.end(), body.begin(), body.end());
    out.insert(out.end(), named.begin(), named.end());
    put32(out, crc_of(named.data(), named.size()) ^ 0xFFFFFFFFu);
}

// rows: height rows of width * channels bytes, each behind a filter byte 0.
static bool write_file(const std::string& path, int width, int height, uint8_t color_type,
                       int channels, const std::vector<uint8_t>* palette, const uint8_t* pixels) {
    std::vector<uint8_t> raw;
    size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * stride, pixels + (y + 1) * stride);
    }
    // The zlib header: deflate with a 32 KB window and no preset dictionary. The two bytes read as
    // one number, 0x7801, must be a multiple of 31.
    std::vector<uint8_t> z{0x78, 0x01};
    // A stored block gives its length in 16 bits.
    constexpr size_t block_most = 65535;
    // Adler-32 over the uncompressed bytes, filter bytes included. Reducing at each step keeps
    // both sums below 65521, so they fit 16 bits each.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A 320 x 200 RGB picture has 200 rows of 961 bytes, 192200 in all, and gives blocks of 65535,
    // 65535 and 61130. The test for 0 lets an empty picture still get one final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += block_most) {
        size_t n = std::min(block_most, raw.size() - at);
        // Bit 0 marks the last block; the zero bits above it say "stored" and fill up the byte.
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // Length and then its complement, low byte first, unlike the PNG fields: 64200 (0xFAC8)
        // gives C8 FA 37 05.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
        if (raw.empty()) break;
    }
    put32(z, b << 16 | a);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    // Eight bits a sample, the colour type, then the standard compression and filter methods and
    // no interlacing.
    header.insert(header.end(), {8, color_type, 0, 0, 0});
    chunk(out, "IHDR", header);
    // The colour table has to come before the pixel data.
    if (palette) chunk(out, "PLTE", *palette);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The close stands first in the test so that it also happens after a short write.
    if (std::fclose(file) == 0 && written) return true;
    std::remove(path.c_str());
    return false;
}

bool write_png(const screen_image& image, const std::string& path) {
    std::vector<uint8_t> colors;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) colors.push_back(widen_component(image.palette[i][c]));
    // Colour type 3 is indexed: one byte a pixel, looked up in the 768 bytes of colors.
    return write_file(path, image.width, image.height, 3, 1, &colors, image.pixels.data());
}

bool write_rgb_png(int width, int height, const uint8_t* rgb, const std::string& path) {
    return write_file(path, width, height, 2, 3, nullptr, rgb);
}

bool write_rgba_png(int width, int height, const uint8_t* rgba, const std::string& path) {
    return write_file(path, width, height, 6, 4, nullptr, rgba);
}
