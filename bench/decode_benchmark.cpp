// show_picture on the title picture and on a picture of noise (the most codes
// per pixel), with giflib's DGifSlurp and stb_image on the same bytes as peers.
// show_picture reads through the console's file operations from a file and
// stores through poke_video; the peers decode from memory into their buffers.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <random>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>

#include "console.h"
#include "gif_reader.h"
#include "lzw_decoder.h"
#include "program_life.h"
#include "program_run.h"
#include "show_picture.h"

static std::string folder;

static std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

static int append_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// 320 x 200 pixels of 256 random colours, written by giflib.
static std::string noise_picture() {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_bytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i),
                          static_cast<GifByteType>(i)};
    EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 320, 200, false, nullptr);
    std::mt19937 random(1999);
    GifByteType row[320];
    for (int y = 0; y < 200; ++y) {
        for (GifByteType& p : row) p = static_cast<GifByteType>(random());
        EGifPutLine(gif, row, 320);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

static std::string picture_bytes(int which) {
    return which == 0 ? read_all(TITLE_PICTURE) : noise_picture();
}
static const char* picture_name(int which) {
    return which == 0 ? "title" : "noise";
}

static void bm_decode_image(benchmark::State& state) {
    std::string bytes = picture_bytes(static_cast<int>(state.range(0)));
    std::string path = folder + "/" + picture_name(static_cast<int>(state.range(0))) + ".gif";
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        show_picture(path);
        close_all_files();
        benchmark::DoNotOptimize(the_machine->frame_buffer[63999]);
    }
    state.SetLabel(picture_name(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * 64000);
    std::remove(path.c_str());
}

struct memory_reader {
    const std::string* bytes;
    size_t at;
};
static int read_memory(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<memory_reader*>(gif->UserData);
    int got = static_cast<int>(std::min<size_t>(n, r->bytes->size() - r->at));
    std::memcpy(out, r->bytes->data() + r->at, got);
    r->at += got;
    return got;
}

static void bm_giflib_slurp(benchmark::State& state) {
    std::string bytes = picture_bytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        memory_reader reader{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, read_memory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib cannot read it");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
        DGifCloseFile(gif, &error);
    }
    state.SetLabel(picture_name(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * 64000);
}

static void bm_stb_image(benchmark::State& state) {
    std::string bytes = picture_bytes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &n, 0);
        if (!pixels) state.SkipWithError("stb_image cannot read it");
        benchmark::DoNotOptimize(pixels[0]);
        stbi_image_free(pixels);
    }
    state.SetLabel(picture_name(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * 64000);
}

BENCHMARK(bm_decode_image)->Arg(0)->Arg(1);
BENCHMARK(bm_giflib_slurp)->Arg(0)->Arg(1);
BENCHMARK(bm_stb_image)->Arg(0)->Arg(1);

int main(int argc, char** argv) {
    int fd = -1;
    machine* m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) return 1;
    attach_program(m, -1, "TAULURI");
    end_program_throws = true;
    fill_power_tables();
    char pattern[] = "/tmp/tauluri-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rmdir(folder.c_str());
    return 0;
}
