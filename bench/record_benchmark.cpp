// record_benchmark [BENCHMARK FLAGS]
// The GIF recording's writer (console/gif): frames a second and bytes a
// frame, on the screens of one whole conversion as the driver records it
// (rahvik run headless at a person's pace, as docs/conversion.drive runs it,
// every changed screen kept with its time), and on two bounds: every pixel
// of a 13h screen new each frame (the most work a frame can be) and one text
// cell changing (the least). Each iteration records the whole sequence into
// memory, from the header to the trailer.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "gif_recording.h"
#include "headless.h"
#include "key_names.h"
#include "machine_in_mode.h"
#include "palette.h"

// One screen to record and the time it is shown from. A sequence holds them in the order they are
// handed to the recorder, and the time of the last one also sets where the recording ends.
struct timed_screen {
    screen_image image;
    uint64_t at; // hundredths
};

// ---------------------------------------------------------------- the conversion

static std::vector<timed_screen> conversion_screens() {
    // The screens are collected by a callback while the keys below drive the program; the run
    // itself is never timed by the benchmark.
    std::vector<timed_screen> screens;
    namespace fs = std::filesystem;
    // The process id in the name keeps two benchmarks running at once out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("record-benchmark-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(BUILD_DIR "/rahvik.gif", folder / "rahvik.gif",
                  fs::copy_options::overwrite_existing);
    // The working directory belongs to the whole process, so it points at the folder with the
    // picture only around the start and is put back straight after.
    fs::path before = fs::current_path();
    fs::current_path(folder);
    headless_machine h;
    std::string reason;
    if (!h.start(BUILD_DIR "/rahvik", default_start_hundredths, &reason)) {
        std::fprintf(stderr, "record_benchmark: %s\n", reason.c_str());
        std::exit(1);
    }
    fs::current_path(before);
    // One less than the current count, so that the first look finds a difference and keeps the
    // opening screen. With a count of 0 the unsigned value wraps and still differs.
    uint32_t seen = h.m->change_count.load() - 1;
    // Keeps a screen only when the change count has moved since the last look; several changes
    // between two looks give one screen, with the time of the look.
    auto look = [&] {
        if (h.m->change_count.load() == seen) return;
        seen = h.m->change_count.load();
        timed_screen s;
        render_screen(*h.m, s.image);
        s.at = hundredths_of_ticks(h.ticks());
        screens.push_back(std::move(s));
    };
    look();
    // The copy stored here refers to the same seen and screens as the direct call above, so the
    // opening screen is not kept twice.
    h.settled = look;
    auto keys = [&](const std::string& text) {
        std::vector<key_entry> k;
        for (unsigned char c : text) k.push_back(key_of_character(c));
        h.type(k);
    };
    // Waits on what the screen shows instead of a fixed time. The texts must match the program's
    // own, as finding them is what ends the loop.
    auto until = [&](const char* text) {
        while (!screen_contains(*h.m, text)) h.tick();
    };
    h.run(3);
    keys(" ");
    h.run(3);
    keys("\r");
    until("Paina jotain nappia niin");
    h.run(1.5);
    keys(" ");
    for (const char* c : {"5", "5", ".", "5"}) {
        h.run(0.3);
        keys(c);
    }
    h.run(1);
    keys("\r");
    until("Kone sai");
    h.run(7.1);
    keys("\r");
    until("8.7 EUR");
    h.run(3);
    keys("a");
    h.run(0.5);
    keys("b");
    h.run(3);
    // Taken off before the power goes, so that nothing after the last key's pause is added to the
    // sequence.
    h.settled = nullptr;
    h.power_off();
    fs::remove_all(folder);
    return screens;
}

// ---------------------------------------------------------------- the bounds

static std::vector<timed_screen> noise_screens(int count) {
    std::vector<timed_screen> screens;
    auto m = new_machine(video_mode::mode_13h);
    // A fixed seed gives the same noise in every run, so byte counts can be compared between
    // builds.
    std::mt19937 random(28);
    for (int i = 0; i < count; ++i) {
        for (uint8_t& p : m->frame_buffer) p = static_cast<uint8_t>(random());
        timed_screen s;
        render_screen(*m, s.image);
        // Six hundredths apart: screen 49, the last of 50, is at 294.
        s.at = static_cast<uint64_t>(i) * 6;
        screens.push_back(std::move(s));
    }
    return screens;
}

static std::vector<timed_screen> cell_screens(int count) {
    std::vector<timed_screen> screens;
    auto m = new_machine(video_mode::text);
    blank_text_cells(*m);
    for (int i = 0; i < count; ++i) {
        // Neighbouring screens always differ, also where the letters start over: screen 25 has Z
        // and screen 26 has A. Nothing else is written after the blanking.
        m->text_cells[12][40][0] = static_cast<uint8_t>('A' + i % 26);
        timed_screen s;
        render_screen(*m, s.image);
        s.at = static_cast<uint64_t>(i) * 6;
        screens.push_back(std::move(s));
    }
    return screens;
}

// ---------------------------------------------------------------- benchmarks

static void record_all(benchmark::State& state, const std::vector<timed_screen>& screens) {
    // Overwritten by each iteration, which records the same screens anew; the counters show the
    // last one.
    size_t bytes = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        gif_recording r;
        for (const timed_screen& s : screens) record_screen(r, s.image, s.at);
        // The last screen stays for one second: noise that ends at 294 is closed at 394. The
        // sequence must hold at least one screen.
        end_recording(r, screens.back().at + 100);
        bytes = r.bytes.size();
        frames = r.frames;
        benchmark::DoNotOptimize(r.bytes.data());
    }
    // The rate counts screens handed in, while bytes_per_frame divides by the frames the recording
    // itself counted.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * screens.size()));
    state.counters["screens"] = static_cast<double>(screens.size());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // All three sequences are made and rendered before the benchmarks run, so the measured loops
    // hold only the recording.
    static const std::vector<timed_screen> conversion = conversion_screens();
    static const std::vector<timed_screen> noise = noise_screens(50);
    static const std::vector<timed_screen> cells = cell_screens(200);
    std::fprintf(stderr, "the conversion: %zu screens over %.1f s\n", conversion.size(),
                 static_cast<double>(conversion.back().at - conversion.front().at) / 100);
    benchmark::RegisterBenchmark("BM_record/conversion", record_all, conversion);
    benchmark::RegisterBenchmark("BM_record/13h_noise_every_frame", record_all, noise);
    benchmark::RegisterBenchmark("BM_record/one_text_cell", record_all, cells);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
