// The line editor on the last row of the scroll region: the screen scrolls
// only when the line grows onto a new row, however the characters got there.
#include "console_fixture.h"
#include "screen_internal.h"
#include <thread>

namespace {

struct last_row : console_test {
    void SetUp() override {
        console_test::SetUp();
        end_program_throws = true;
    }
    // Runs an entry on row 24 of the text mode (row 25 lies outside the scroll
    // region) below two marked rows. Enter is left out: it would end the line
    // and scroll. A keyboard types as the buffer has room, and once the entry
    // has taken every key and waits again, a power-off ends it.
    void entry_on_row_24(const std::string& keys) {
        set_screen_mode(video_mode::mode_13h);
        set_screen_mode(video_mode::text);
        print_line("first");
        print_line("second");
        locate(24, 1);
        std::thread keyboard([this, &keys] {
            for (unsigned char c : keys) {
                while (keys_waiting(*m) >= key_buffer_size - 1) std::this_thread::yield();
                push_key(*m, {key_kind::code, c, 0});
            }
            while (keys_waiting(*m) != 0) std::this_thread::yield();
            uint64_t start = m->tick_count.load();
            while (m->tick_count.load() < start + 2) std::this_thread::yield();
            switch_off(*m);
        });
        EXPECT_THROW(input_number(""), program_exit);
        keyboard.join();
        m->power_off.store(0);
    }
};

constexpr uint8_t ctrl_k = 11, ctrl_r = 18;

} // namespace

// The prompt "? " takes columns 1 and 2, so 78 characters fill the row.
TEST_F(last_row, a_line_that_exactly_fills_the_row_does_not_scroll) {
    struct typing {
        const char* what;
        std::string keys;
    };
    std::string filled(78, '7');
    const typing cases[] = {
        {"typed in order", filled},
        {"the last one inserted at the start",
         std::string(77, '7') + static_cast<char>(ctrl_k) + static_cast<char>(ctrl_r) + "7"},
        {"the last one inserted in the middle", std::string(77, '7') + static_cast<char>(ctrl_k) +
                                                    "\x1c\x1c\x1c" + static_cast<char>(ctrl_r) +
                                                    "7"},
    };
    for (const typing& t : cases) {
        SCOPED_TRACE(t.what);
        entry_on_row_24(t.keys);
        EXPECT_EQ(row(1), "first") << "the screen scrolled";
        EXPECT_EQ(row(24), "? " + filled);
    }
}

TEST_F(last_row, one_character_more_scrolls_once) {
    entry_on_row_24(std::string(79, '7'));
    EXPECT_EQ(row(1), "second");
    EXPECT_EQ(row(23), "? " + std::string(78, '7'));
    EXPECT_EQ(row(24), "7");
}
