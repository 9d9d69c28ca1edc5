// Kolikkari's icon: a gold coin with a euro sign, painted at any size: the
// window's icon, the page's favicon, the desktop's icons. Pure arithmetic, no
// SDL, so the build's icon tool can compile this same file.
#pragma once

#include <cstdint>
#include <string>

// Paints a size x size picture into rgba (4 bytes a pixel, rows top to bottom,
// straight alpha): the coin antialiased, transparent around it.
void paint_coin_icon(int size, uint8_t* rgba);
// The same coin as an SVG picture: the same shapes and colours, the shading
// as gradients sampled from the painter's own light.
std::string coin_icon_svg();
