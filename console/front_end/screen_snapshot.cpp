#include "screen_snapshot.h"

#include <atomic>
#include <cstring>

// The copy reads video memory that the program, and programs in other
// processes, write meanwhile without a lock (it is the PC's video memory):
// every byte value is valid there, the mode is checked before it picks a
// layout, and the change counter brings a new copy after any change. Under
// ThreadSanitizer these reads, and only these, are left out of its checks.
#if defined(__SANITIZE_THREAD__)
#define KOLIKKARI_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KOLIKKARI_THREAD_SANITIZER 1
#endif
#endif
#ifdef KOLIKKARI_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#define IGNORE_RACY_READS_BEGIN() AnnotateIgnoreReadsBegin(__FILE__, __LINE__)
#define IGNORE_RACY_READS_END() AnnotateIgnoreReadsEnd(__FILE__, __LINE__)
#else
#define IGNORE_RACY_READS_BEGIN()
#define IGNORE_RACY_READS_END()
#endif

// Copying again this many times at most while the change counter moves.
constexpr int most_copies = 4;

static video_mode known_mode(uint8_t raw) {
    switch (static_cast<video_mode>(raw)) {
    case video_mode::mode_13h: return video_mode::mode_13h;
    case video_mode::mode_12h: return video_mode::mode_12h;
    default: return video_mode::text;
    }
}

static void copy_video(const machine& m, machine& c) {
    IGNORE_RACY_READS_BEGIN();
    uint8_t raw;
    std::memcpy(&raw, &m.mode, 1); // read once: everything below follows it
    c.mode = known_mode(raw);
    switch (c.mode) {
    case video_mode::mode_13h:
        std::memcpy(c.frame_buffer, m.frame_buffer, mode13_width * mode13_height);
        break;
    case video_mode::mode_12h:
        std::memcpy(c.mode12_pixels, m.mode12_pixels, sizeof c.mode12_pixels);
        break;
    default: std::memcpy(c.text_cells, m.text_cells, sizeof c.text_cells); break;
    }
    std::memcpy(c.dac, m.dac, sizeof c.dac);
    IGNORE_RACY_READS_END();
}

void take_snapshot(const machine& m, screen_snapshot& s) {
    if (!s.copy) s.copy = std::make_unique<machine>();
    machine& c = *s.copy;
    uint32_t before = m.change_count.load(std::memory_order_acquire);
    for (int i = 0; i < most_copies; ++i) {
        copy_video(m, c);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint32_t after = m.change_count.load(std::memory_order_acquire);
        if (after == before) break;
        before = after;
    }
    s.change_count = before;
    c.change_count.store(before, std::memory_order_relaxed);
    s.mode = c.mode;
    s.cursor_visible = m.cursor_visible.load(std::memory_order_relaxed) != 0;
    s.cursor_row = m.cursor_row.load(std::memory_order_relaxed);
    s.cursor_column = m.cursor_column.load(std::memory_order_relaxed);
    c.cursor_visible.store(s.cursor_visible ? 1 : 0, std::memory_order_relaxed);
    c.cursor_row.store(static_cast<uint8_t>(s.cursor_row), std::memory_order_relaxed);
    c.cursor_column.store(static_cast<uint8_t>(s.cursor_column), std::memory_order_relaxed);
}

bool snapshot_outdated(const screen_snapshot& s, const machine& m) {
    if (m.change_count.load(std::memory_order_acquire) != s.change_count) return true;
    // The text mode's cursor moves without a change of the screen; the
    // graphics modes show none.
    if (s.mode != video_mode::text) return false;
    return (m.cursor_visible.load(std::memory_order_relaxed) != 0) != s.cursor_visible ||
           m.cursor_row.load(std::memory_order_relaxed) != s.cursor_row ||
           m.cursor_column.load(std::memory_order_relaxed) != s.cursor_column;
}
