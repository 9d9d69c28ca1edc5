// decode_benchmark [BENCHMARK FLAGS] [FILE.gif ...]
// The viewer's show_picture against giflib and stb_image on the same bytes,
// each into a screen reset to the background colour before every decode, as
// tauluri does: BM_decode/DECODER/INPUT, DECODER kolikkari, giflib, stb, and
// giflib_200rows, stb_200rows for the peers cut where the viewer stops on a
// picture taller than the screen. After the runs a table gives, per decoded
// pixel, the viewer's CPU time over each peer's (1.0 = as fast).
//
// The viewer reads through the console's file operations from a file in the
// page cache and stores through poke_video into the machine's frame buffer;
// giflib reads from memory and writes its rows into a frame buffer of the
// same size; stb_image decodes from memory into the buffer it allocates.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <map>
#include <random>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "gif_reader.h"
#include "program_life.h"
#include "program_run.h"
#include "show_picture.h"

constexpr int screen_width = 320;
constexpr int screen_height = 200;

struct input {
    std::string name; // title, noise, ..., file:STEM
    std::string path; // what show_picture opens
    std::string bytes;
    int left = 0, top = 0, width = 0, height = 0;
    uint8_t background = 0;
    std::vector<int> order; // the image row of each stream row
    int rows = 0;           // stream rows the viewer decodes before it passes the bottom
    std::string cut;        // the picture as far as giflib reads for those rows, ended
};
static std::deque<input> inputs;
static std::map<std::string, double> pixels_of; // decoded pixels per decode, by name
static std::string folder;

static uint8_t peer_screen[screen_width * screen_height];
static uint8_t peer_line[65536];

static std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------- generated inputs

static int append_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// A 320 x 200 picture of 2^bits grey levels, pixel(x, y) each, written by giflib.
template <typename paint>
static std::string picture_of(int bits, paint pixel) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_bytes, &error);
    int colours = 1 << bits;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        auto v = static_cast<GifByteType>(i * 255 / (colours - 1));
        map->Colors[i] = {v, v, v};
    }
    EGifPutScreenDesc(gif, screen_width, screen_height, bits, 0, map);
    EGifPutImageDesc(gif, 0, 0, screen_width, screen_height, false, nullptr);
    GifByteType row[screen_width];
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) row[x] = static_cast<GifByteType>(pixel(x, y));
        EGifPutLine(gif, row, screen_width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

static std::string generated(const std::string& name) {
    std::mt19937 random(1999);
    if (name == "noise") return picture_of(8, [&](int, int) { return random() % 256; });
    if (name == "two_colours") return picture_of(1, [&](int, int) { return random() % 2; });
    return picture_of(8,
                      [](int x, int y) { return (x + y) * 255 / (screen_width + screen_height); });
}

// ---------------------------------------------------------------- the peers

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

// giflib's rows of the first image, rows stream rows of them, into peer_screen
// where the screen has them. *read: the bytes it took. False when it refuses.
static bool giflib_decode(const input& in, int rows, size_t* read) {
    memory_reader reader{&in.bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_memory, &error);
    if (!gif) return false;
    bool ok = true;
    for (GifRecordType type; ok;) {
        ok = DGifGetRecordType(gif, &type) == GIF_OK;
        if (!ok || type == IMAGE_DESC_RECORD_TYPE) break;
        int code;
        GifByteType* block = nullptr;
        ok = type == EXTENSION_RECORD_TYPE && DGifGetExtension(gif, &code, &block) == GIF_OK;
        while (ok && block) ok = DGifGetExtensionNext(gif, &block) == GIF_OK;
    }
    ok = ok && DGifGetImageDesc(gif) == GIF_OK;
    std::memset(peer_screen, static_cast<uint8_t>(gif->SBackGroundColor), sizeof peer_screen);
    for (int n = 0; ok && n < rows; ++n) {
        const GifImageDesc& d = gif->Image;
        int y = d.Top + in.order[n];
        bool whole = y < screen_height && d.Left + d.Width <= screen_width;
        ok = DGifGetLine(gif, whole ? peer_screen + y * screen_width + d.Left : peer_line,
                         d.Width) == GIF_OK;
        if (ok && !whole && y < screen_height && d.Left < screen_width)
            std::memcpy(peer_screen + y * screen_width + d.Left, peer_line, screen_width - d.Left);
    }
    DGifCloseFile(gif, &error);
    if (read) *read = reader.at;
    return ok;
}

static bool stb_decode(const std::string& bytes, uint8_t background) {
    std::memset(peer_screen, background, sizeof peer_screen);
    int w, h, n;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &n, 0);
    if (!pixels) return false;
    benchmark::DoNotOptimize(pixels[0]);
    stbi_image_free(pixels);
    return true;
}

// ---------------------------------------------------------------- the runs

static void bm_kolikkari(benchmark::State& state, const input* in) {
    for (auto _ : state) {
        show_picture(in->path);
        close_all_files();
        benchmark::DoNotOptimize(the_machine->frame_buffer[63999]);
    }
}

static void bm_giflib(benchmark::State& state, const input* in, int rows) {
    for (auto _ : state) {
        if (!giflib_decode(*in, rows, nullptr)) state.SkipWithError("giflib cannot read it");
        benchmark::DoNotOptimize(peer_screen[63999]);
    }
}

static void bm_stb(benchmark::State& state, const input* in, const std::string* bytes) {
    for (auto _ : state)
        if (!stb_decode(*bytes, in->background)) state.SkipWithError("stb_image cannot read it");
}

template <typename... extra>
static void add(const input& in, const char* decoder, double pixels,
                void (*run)(benchmark::State&, const input*, extra...), extra... args) {
    std::string name = "BM_decode/" + std::string(decoder) + "/" + in.name;
    pixels_of[name] = pixels;
    benchmark::RegisterBenchmark(name.c_str(), run, &in, args...)->Unit(benchmark::kMicrosecond);
}

// The header offset of the image descriptor's first word, after the global
// table and the extensions.
static size_t descriptor_at(const std::string& b) {
    auto byte = [&](size_t at) { return static_cast<uint8_t>(b.at(at)); };
    size_t at = 13;
    if (byte(10) & 0x80) at += 3u << ((byte(10) & 7) + 1);
    while (byte(at) == '!')
        for (at += 2; byte(at++) != 0;) at += byte(at - 1);
    return at + 1;
}

static void put_word(std::string& b, size_t at, int v) {
    b.at(at) = static_cast<char>(v & 0xFF);
    b.at(at + 1) = static_cast<char>(v >> 8);
}

// Shows the picture once and says on one line what it is or, when the viewer
// refuses it, why; registers the runs of the pictures it shows.
static void prepare(input& in) {
    in.bytes = read_all(in.path);
    std::printf("%s: ", in.name.c_str());
    std::fflush(stdout);
    struct stat info;
    if (stat(in.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // show_picture would create it empty.
        std::printf("no such file, skipped\n");
        return;
    }
    set_screen_mode(video_mode::text);
    try {
        show_picture(in.path); // in the text mode a format message ends this line
        close_all_files();
    } catch (const program_exit&) {
        return;
    } catch (const console_error& e) {
        close_all_files();
        restore_startup_mode();
        std::printf("%s, skipped\n", e.what());
        return;
    }
    const picture_record& h = picture_header;
    in.left = h.image_left, in.top = h.image_top;
    in.width = h.image_width, in.height = h.image_height;
    in.background = h.background_index;
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (h.interlaced ? 4 : 1); ++pass)
        for (int y = h.interlaced ? first[pass] : 0; y < in.height;
             y += h.interlaced ? step[pass] : 1)
            in.order.push_back(y);
    in.rows = in.height;
    for (int n = 1; n < in.height; ++n)
        if (in.top + in.order[n] >= screen_height) {
            in.rows = n;
            break;
        }
    std::printf("%d x %d pixels, %d rows decoded by the viewer\n", in.width, in.height, in.rows);
    double full = static_cast<double>(in.width) * in.height;
    double viewer = static_cast<double>(in.width) * in.rows;
    add(in, "kolikkari", viewer, bm_kolikkari);
    add(in, "giflib", full, bm_giflib, in.height);
    add(in, "stb", full, bm_stb, static_cast<const std::string*>(&in.bytes));
    if (in.rows < in.height) {
        size_t read = 0;
        if (giflib_decode(in, in.rows, &read)) {
            // Logical screen and image cut to the rows, the data to the
            // sub-blocks giflib took for them.
            in.cut = in.bytes.substr(0, read) + std::string(1, '\0') + ";";
            put_word(in.cut, 8, in.rows);
            put_word(in.cut, descriptor_at(in.cut) + 6, in.rows);
        }
        add(in, "giflib_200rows", viewer, bm_giflib, in.rows);
        add(in, "stb_200rows", viewer, bm_stb, static_cast<const std::string*>(&in.cut));
    }
}

// The console's report, and per input the viewer's time per pixel over each
// peer's, from the median when the runs are repeated.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> per_pixel;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            bool aggregate = r.run_type == Run::RT_Aggregate;
            if (r.error_occurred || (aggregate && r.aggregate_name != "median") ||
                (!aggregate && r.repetitions > 1))
                continue;
            const std::string& name = r.run_name.function_name;
            if (pixels_of.count(name)) per_pixel[name] = r.GetAdjustedCPUTime() / pixels_of[name];
        }
    }
    void print_ratios() {
        std::printf("\nper decoded pixel, kolikkari over the peer (1.0 = as fast)\n");
        std::printf("%-28s %8s %8s\n", "input", "/ giflib", "/ stb");
        for (const input& in : inputs) {
            auto time = [&](const std::string& decoder) {
                auto at = per_pixel.find("BM_decode/" + decoder + "/" + in.name);
                return at == per_pixel.end() ? 0.0 : at->second;
            };
            double own = time("kolikkari");
            if (own == 0) continue;
            const char* cut = in.rows < in.height ? "_200rows" : "";
            auto ratio = [&](const char* peer) {
                double t = time(peer + std::string(cut));
                return t == 0 ? std::string("-") : std::to_string(own / t).substr(0, 4);
            };
            std::printf("%-28s %8s %8s\n", in.name.c_str(), ratio("giflib").c_str(),
                        ratio("stb").c_str());
        }
    }
};

static void add_input(const std::string& name, const std::string& path) {
    inputs.emplace_back();
    inputs.back().name = name;
    inputs.back().path = path;
}

static std::string stem(const std::string& path) {
    std::string base = path.substr(path.rfind('/') + 1);
    return base.substr(0, base.rfind('.'));
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int fd = -1;
    machine* m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) return 1;
    attach_program(m, -1, "TAULURI");
    end_program_throws = true;
    folder = (std::filesystem::temp_directory_path() / "tauluri-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;

    add_input("title", TITLE_PICTURE);
    for (const char* name : {"noise", "two_colours", "gradient"}) {
        std::string path = folder + "/" + name + ".gif";
        std::ofstream(path, std::ios::binary) << generated(name);
        add_input(name, path);
    }
    add_input("large", LARGE_PICTURE);
    for (int i = 1; i < argc; ++i) add_input("file:" + stem(argv[i]), argv[i]);
    for (input& in : inputs) prepare(in);

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    for (const char* name : {"noise", "two_colours", "gradient"})
        std::remove((folder + "/" + name + ".gif").c_str());
    rmdir(folder.c_str());
    return 0;
}
