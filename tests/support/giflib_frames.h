// A frame that giflib has read (DGifSlurp) drawn over the picture of the
// frames before it, as a browser composes them with disposal "leave in place":
// its transparent pixels leave what is there. The picture is 0xRRGGBB pixels,
// width a row.
#pragma once

#include <cstdint>
#include <gif_lib.h>
#include <vector>

inline void draw_gif_frame(GifFileType* gif, int i, std::vector<uint32_t>& picture) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) != GIF_OK)
        control.TransparentColor = NO_TRANSPARENT_COLOR;
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            int v = image.RasterBits[y * d.Width + x];
            if (v == control.TransparentColor || v >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[v];
            picture[static_cast<size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
                static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
        }
}
