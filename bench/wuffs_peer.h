// Wuffs' GIF decoder as a benchmark peer, compiled in wuffs_peer.cpp only
// when the benchmark finds its single-file release.
#pragma once

#include <cstdint>
#include <string>

// The first frame of bytes, decoded to palette indices into screen (320 x 200)
// where its rows and columns reach it, the rest of the screen left as it is.
// False when Wuffs refuses the bytes.
bool wuffs_decode(const std::string& bytes, uint8_t* screen);
