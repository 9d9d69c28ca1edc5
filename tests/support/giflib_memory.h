// giflib reading a GIF held in memory: DGifOpen(&reader, read_from_memory, &error).
#pragma once

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <string>

struct giflib_memory {
    // Not owned: the string must outlive the reading.
    const std::string* bytes;
    size_t at = 0;
};

inline int read_from_memory(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<giflib_memory*>(gif->UserData);
    // Near the end fewer than n bytes are given: 3 if 10 are asked and 3 remain, then 0.
    size_t got = std::min(static_cast<size_t>(n), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, got);
    r->at += got;
    return static_cast<int>(got);
}
