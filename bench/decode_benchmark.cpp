// decode_benchmark [BENCHMARK FLAGS] [FILE.gif ...]
// The viewer's show_picture against giflib, stb_image and (when built with
// it) Wuffs on the same bytes, each into a screen reset to the background
// colour before every decode, as tauluri does: BM_decode/DECODER/INPUT,
// DECODER kolikkari, giflib, stb, wuffs, and giflib_200rows, stb_200rows,
// wuffs_200rows for the peers cut where the viewer stops on a picture taller
// than the screen; giflib_file and wuffs_file (and their _200rows) take the
// file as the viewer must: giflib through its own file API, Wuffs after
// open, fstat, read and close. Once per input every peer's screen is checked against the
// viewer's. After the runs a table on stderr gives, per decoded pixel, the
// viewer's CPU time over each peer's (1.0 = as fast); stdout holds only the
// report in the format --benchmark_format asks for.
//
// The viewer reads through the console's file operations from a file in the
// page cache and stores through poke_video into the machine's frame buffer;
// giflib reads from memory and writes its rows into a frame buffer of the
// same size; stb_image decodes from memory into the buffer it allocates;
// Wuffs decodes from memory to palette indices, into the frame buffer when
// the picture fits it.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
#include "giflib_memory.h"
#include "program_life.h"
#include "program_run.h"
#include "show_picture.h"
#ifdef KOLIKKARI_WUFFS
#include "wuffs_peer.h"
#endif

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
    std::string cut_path;   // where the cut picture is written for the file rows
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

// A width x height picture of 2^bits grey levels, pixel(x, y) each, written
// by giflib.
template <typename paint>
static std::string picture_of(int width, int height, int bits, paint pixel) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_bytes, &error);
    int colours = 1 << bits;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        auto v = static_cast<GifByteType>(i * 255 / (colours - 1));
        map->Colors[i] = {v, v, v};
    }
    EGifPutScreenDesc(gif, width, height, bits, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifByteType> row(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<GifByteType>(pixel(x, y));
        EGifPutLine(gif, row.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

static std::string generated(const std::string& name) {
    std::mt19937 random(1999);
    const int w = screen_width, h = screen_height;
    if (name == "noise") return picture_of(w, h, 8, [&](int, int) { return random() % 256; });
    if (name == "two_colours") return picture_of(w, h, 1, [&](int, int) { return random() % 2; });
    // The fixed cost of a decode: file, mode, 256 colours, background.
    if (name == "one_pixel") return picture_of(1, 1, 8, [](int, int) { return 7; });
    return picture_of(w, h, 8, [](int x, int y) { return (x + y) * 255 / (w + h); });
}

// ---------------------------------------------------------------- the peers

// giflib's rows of the first image, rows stream rows of them, into peer_screen
// where the screen has them; closes gif. False when it refuses.
static bool giflib_rows(GifFileType* gif, const input& in, int rows) {
    int error = 0;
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
    return ok;
}

// giflib from the bytes in memory. *read: the bytes it took.
static bool giflib_decode(const input& in, int rows, size_t* read) {
    giflib_memory reader{&in.bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
    if (!gif) return false;
    bool ok = giflib_rows(gif, in, rows);
    if (read) *read = reader.at;
    return ok;
}

// giflib from the file, through its own file API.
static bool giflib_file_decode(const input& in, int rows) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(in.path.c_str(), &error);
    return gif && giflib_rows(gif, in, rows);
}

// The file's bytes as a viewer must take them: open, fstat, read, close.
static bool read_file(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        for (ssize_t r; got < bytes.size(); got += static_cast<size_t>(r))
            if ((r = read(fd, bytes.data() + got, bytes.size() - got)) <= 0) break;
        bytes.resize(got);
    }
    close(fd);
    return ok;
}

// stb_image's colours, 4 bytes a pixel of the logical screen, when kept.
struct stb_picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

static bool stb_decode(const std::string& bytes, uint8_t background, stb_picture* keep) {
    std::memset(peer_screen, background, sizeof peer_screen);
    int w, h, n;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!pixels) return false;
    benchmark::DoNotOptimize(pixels[0]);
    if (keep) {
        keep->rgba.assign(pixels, pixels + 4 * w * h);
        keep->width = w, keep->height = h;
    }
    stbi_image_free(pixels);
    return true;
}

#ifdef KOLIKKARI_WUFFS
static bool wuffs_peer_decode(const std::string& bytes, uint8_t background) {
    std::memset(peer_screen, background, sizeof peer_screen);
    return wuffs_decode(bytes, peer_screen);
}
#endif

// ---------------------------------------------------------------- the check

static uint8_t viewer_screen[screen_width * screen_height];

// The stream rows of a picture of height rows, in order, as screen rows
// below its top.
static std::vector<int> order_of(int height, bool interlaced) {
    std::vector<int> order;
    const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? first[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
            order.push_back(y);
    return order;
}

// The pixels of the viewer's screen that a peer's differs in: over the whole
// screen when the peer decoded the whole picture, else the viewer's rows
// against where the cut picture (its height the viewer's rows) puts them.
// With colours (stb), the viewer's indices through the global table, over
// the image's pixels only.
static int differences(const input& in, bool cut, const uint8_t* peer, const stb_picture* colours) {
    const picture_record& h = picture_header;
    std::vector<int> peer_order = cut ? order_of(in.rows, h.interlaced) : in.order;
    int differ = 0;
    if (!cut && !colours) {
        for (int i = 0; i < screen_width * screen_height; ++i)
            differ += peer[i] != viewer_screen[i];
        return differ;
    }
    for (int n = 0; n < in.rows; ++n) {
        int y = in.top + in.order[n], peer_y = in.top + peer_order[n];
        if (y < 0 || y >= screen_height || peer_y < 0 || peer_y >= screen_height) continue;
        for (int x = std::max(in.left, 0); x < std::min(in.left + in.width, screen_width); ++x) {
            int v = viewer_screen[y * screen_width + x];
            if (!colours) {
                differ += peer[peer_y * screen_width + x] != v;
            } else if (x < colours->width && peer_y < colours->height &&
                       3 * v + 2 < static_cast<int>(h.color_table.size())) {
                // A transparent pixel has no colour to compare.
                const uint8_t* c = &colours->rgba[4 * (peer_y * colours->width + x)];
                if (c[3] == 0) continue;
                for (int k = 0; k < 3; ++k)
                    differ += c[k] != static_cast<uint8_t>(h.color_table[3 * v + k]);
            }
        }
    }
    return differ;
}

// Every peer once, its screen against the viewer's; a line on stderr for each
// that differs.
static void check_peers(const input& in) {
    std::memcpy(viewer_screen, the_machine->frame_buffer, sizeof viewer_screen);
    bool tall = in.rows < in.height;
    auto report = [&](const char* peer, bool decoded, int differ) {
        if (!decoded)
            std::fprintf(stderr, "  %s cannot read it\n", peer);
        else if (differ)
            std::fprintf(stderr, "  %s: %d pixels differ from the viewer's\n", peer, differ);
    };
    bool ok = giflib_decode(in, in.rows, nullptr);
    report(tall ? "giflib_200rows" : "giflib", ok,
           ok ? differences(in, false, peer_screen, nullptr) : 0);
    ok = giflib_file_decode(in, in.rows);
    report(tall ? "giflib_file_200rows" : "giflib_file", ok,
           ok ? differences(in, false, peer_screen, nullptr) : 0);
    if (tall && in.cut.empty()) return;
    const std::string& bytes = tall ? in.cut : in.bytes;
    stb_picture colours;
    ok = stb_decode(bytes, in.background, &colours);
    report(tall ? "stb_200rows" : "stb", ok, ok ? differences(in, tall, peer_screen, &colours) : 0);
#ifdef KOLIKKARI_WUFFS
    ok = wuffs_peer_decode(bytes, in.background);
    report(tall ? "wuffs_200rows" : "wuffs", ok,
           ok ? differences(in, tall, peer_screen, nullptr) : 0);
#endif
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
        if (!stb_decode(*bytes, in->background, nullptr))
            state.SkipWithError("stb_image cannot read it");
}

static void bm_giflib_file(benchmark::State& state, const input* in, int rows) {
    for (auto _ : state) {
        if (!giflib_file_decode(*in, rows)) state.SkipWithError("giflib cannot read it");
        benchmark::DoNotOptimize(peer_screen[63999]);
    }
}

#ifdef KOLIKKARI_WUFFS
static void bm_wuffs(benchmark::State& state, const input* in, const std::string* bytes) {
    for (auto _ : state) {
        if (!wuffs_peer_decode(*bytes, in->background)) state.SkipWithError("Wuffs cannot read it");
        benchmark::DoNotOptimize(peer_screen[63999]);
    }
}

// The file read into a buffer kept from run to run, then decoded from there.
static void bm_wuffs_file(benchmark::State& state, const input* in, const std::string* path) {
    static std::string bytes;
    for (auto _ : state) {
        if (!read_file(*path, bytes) || !wuffs_peer_decode(bytes, in->background))
            state.SkipWithError("Wuffs cannot read it");
        benchmark::DoNotOptimize(peer_screen[63999]);
    }
}
#endif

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
    std::fprintf(stderr, "%s: ", in.name.c_str());
    struct stat info;
    if (stat(in.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // show_picture would create it empty.
        std::fprintf(stderr, "no such file, skipped\n");
        return;
    }
    set_screen_mode(video_mode::text);
    try {
        show_picture(in.path); // in the text mode a format message ends this line
        close_all_files();
    } catch (const program_exit&) {
        std::fflush(stdout);
        return;
    } catch (const console_error& e) {
        close_all_files();
        restore_startup_mode();
        std::fprintf(stderr, "%s, skipped\n", e.what());
        return;
    }
    const picture_record& h = picture_header;
    in.left = h.image_left, in.top = h.image_top;
    in.width = h.image_width, in.height = h.image_height;
    in.background = h.background_index;
    in.order = order_of(in.height, h.interlaced);
    in.rows = in.height;
    for (int n = 1; n < in.height; ++n)
        if (in.top + in.order[n] >= screen_height) {
            in.rows = n;
            break;
        }
    std::fprintf(stderr, "%d x %d pixels, %d rows decoded by the viewer\n", in.width, in.height,
                 in.rows);
    double full = static_cast<double>(in.width) * in.height;
    double viewer = static_cast<double>(in.width) * in.rows;
    add(in, "kolikkari", viewer, bm_kolikkari);
    add(in, "giflib", full, bm_giflib, in.height);
    add(in, "giflib_file", full, bm_giflib_file, in.height);
    add(in, "stb", full, bm_stb, static_cast<const std::string*>(&in.bytes));
#ifdef KOLIKKARI_WUFFS
    add(in, "wuffs", full, bm_wuffs, static_cast<const std::string*>(&in.bytes));
    add(in, "wuffs_file", full, bm_wuffs_file, static_cast<const std::string*>(&in.path));
#endif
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
        add(in, "giflib_file_200rows", viewer, bm_giflib_file, in.rows);
        add(in, "stb_200rows", viewer, bm_stb, static_cast<const std::string*>(&in.cut));
#ifdef KOLIKKARI_WUFFS
        add(in, "wuffs_200rows", viewer, bm_wuffs, static_cast<const std::string*>(&in.cut));
        in.cut_path = folder + "/cut-" + std::to_string(&in - &inputs.front()) + ".gif";
        std::ofstream(in.cut_path, std::ios::binary) << in.cut;
        add(in, "wuffs_file_200rows", viewer, bm_wuffs_file,
            static_cast<const std::string*>(&in.cut_path));
#endif
    }
    check_peers(in);
}

// The report in the format asked for, passed on to the library's own
// reporter for it, and per input the viewer's time per pixel over each
// peer's, from the median when the runs are repeated.
class ratio_reporter : public benchmark::BenchmarkReporter {
  public:
    explicit ratio_reporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}
    std::map<std::string, double> per_pixel;
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void Finalize() override { shown_->Finalize(); }
    void ReportRuns(const std::vector<Run>& runs) override {
        shown_->ReportRuns(runs);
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
        std::fprintf(stderr, "\nper decoded pixel, kolikkari over the peer (1.0 = as fast)\n");
        std::fprintf(stderr, "%-28s %8s %8s %8s %8s %8s\n", "input", "/ giflib", "/ stb", "/ wuffs",
                     "/ gif_f", "/ wuf_f");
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
            std::fprintf(stderr, "%-28s %8s %8s %8s %8s %8s\n", in.name.c_str(),
                         ratio("giflib").c_str(), ratio("stb").c_str(), ratio("wuffs").c_str(),
                         ratio("giflib_file").c_str(), ratio("wuffs_file").c_str());
        }
    }

  private:
    benchmark::BenchmarkReporter* shown_;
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
    for (const char* name : {"noise", "two_colours", "gradient", "one_pixel"}) {
        std::string path = folder + "/" + name + ".gif";
        std::ofstream(path, std::ios::binary) << generated(name);
        add_input(name, path);
    }
    add_input("large", LARGE_PICTURE);
    for (int i = 1; i < argc; ++i) add_input("file:" + stem(argv[i]), argv[i]);
    // What the viewer writes in the text mode (a format message) goes to the
    // host's standard output: stderr's while preparing, so that stdout holds
    // nothing but the report.
    std::fflush(stdout);
    int report_out = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    for (input& in : inputs) prepare(in);
    std::fflush(stdout);
    dup2(report_out, STDOUT_FILENO);
    close(report_out);

    ratio_reporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    for (const char* name : {"noise", "two_colours", "gradient", "one_pixel"})
        std::remove((folder + "/" + name + ".gif").c_str());
    for (const input& in : inputs)
        if (!in.cut_path.empty()) std::remove(in.cut_path.c_str());
    rmdir(folder.c_str());
    return 0;
}
