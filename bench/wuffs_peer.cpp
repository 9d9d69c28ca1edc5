// Wuffs' single-file release compiled here, with the modules a GIF needs, and
// its first frame decoded to indexed pixels.
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include "wuffs-v0.4.c"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wuffs_peer.h"

constexpr uint32_t screen_width = 320;
constexpr uint32_t screen_height = 200;

static wuffs_gif__decoder decoder;
static uint8_t palette[WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH];
static std::vector<uint8_t> whole_image; // for an image larger than the screen
static std::vector<uint8_t> work_buffer;

bool wuffs_decode(const std::string& bytes, uint8_t* screen) {
    wuffs_base__status s =
        wuffs_gif__decoder__initialize(&decoder, sizeof decoder, WUFFS_VERSION,
                                       WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED);
    if (!wuffs_base__status__is_ok(&s)) return false;
    wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader(
        reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), bytes.size(), true);
    wuffs_base__image_config config;
    s = wuffs_gif__decoder__decode_image_config(&decoder, &config, &source);
    if (!wuffs_base__status__is_ok(&s)) return false;
    uint32_t width = wuffs_base__pixel_config__width(&config.pixcfg);
    uint32_t height = wuffs_base__pixel_config__height(&config.pixcfg);
    wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                  WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
    // An image that fits the screen is decoded straight into it; a larger one
    // into a buffer of its own, of which the screen gets the part it shows.
    bool fits = width <= screen_width && height <= screen_height;
    if (!fits && whole_image.size() < static_cast<size_t>(width) * height)
        whole_image.resize(static_cast<size_t>(width) * height);
    wuffs_base__table_u8 pixels =
        fits ? wuffs_base__make_table_u8(screen, width, height, screen_width)
             : wuffs_base__make_table_u8(whole_image.data(), width, height, width);
    wuffs_base__pixel_buffer buffer;
    s = wuffs_base__pixel_buffer__set_interleaved(
        &buffer, &config.pixcfg, pixels, wuffs_base__make_slice_u8(palette, sizeof palette));
    if (!wuffs_base__status__is_ok(&s)) return false;
    uint64_t work = wuffs_gif__decoder__workbuf_len(&decoder).max_incl;
    if (work_buffer.size() < work) work_buffer.resize(work);
    s = wuffs_gif__decoder__decode_frame(
        &decoder, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
        wuffs_base__make_slice_u8(work_buffer.data(), work_buffer.size()), nullptr);
    // A picture cut to the viewer's rows keeps the rest of its last sub-block:
    // more data than the frame needs, after every pixel of it.
    if (!wuffs_base__status__is_ok(&s) && s.repr != wuffs_base__error__too_much_data) return false;
    if (!fits) {
        // Only the frame's own pixels: the rest of the buffer is left from before.
        wuffs_base__rect_ie_u32 r = wuffs_gif__decoder__frame_dirty_rect(&decoder);
        uint32_t right = std::min(r.max_excl_x, screen_width);
        for (uint32_t y = r.min_incl_y; y < std::min(r.max_excl_y, screen_height); ++y)
            if (r.min_incl_x < right)
                std::memcpy(screen + y * screen_width + r.min_incl_x,
                            whole_image.data() + size_t{y} * width + r.min_incl_x,
                            right - r.min_incl_x);
    }
    return true;
}
