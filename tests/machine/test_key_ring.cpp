// The keyboard ring: 16 slots hold 15 keys, as the BIOS ring does; a key that
// finds it full is dropped with a beep; positions read from the block are
// masked, whatever it holds.
#include <gtest/gtest.h>
#include <memory>

#include "machine.h"

namespace {

// A machine of the test's own, not shared with anyone: the ring needs nothing else.
std::unique_ptr<machine> fresh_machine() {
    return std::make_unique<machine>();
}

key_entry letter(int i) {
    return {key_kind::code, static_cast<uint8_t>('a' + i), static_cast<uint8_t>(100 + i)};
}

// The ascii bytes of every key waiting, taken out in order.
std::string drain(machine& m) {
    std::string s;
    for (key_entry k; pop_key(m, &k);) s += static_cast<char>(k.ascii);
    return s;
}

TEST(key_ring, fifteen_keys_fit_and_the_sixteenth_is_dropped_with_a_beep) {
    auto m = fresh_machine();
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(push_key(*m, letter(i))) << "key " << i + 1;
        EXPECT_EQ(keys_waiting(*m), i + 1);
    }
    EXPECT_EQ(m->beep_count.load(), 0u);
    uint32_t changes = m->change_count.load();
    EXPECT_FALSE(push_key(*m, letter(15))) << "the sixteenth key finds the ring full";
    EXPECT_EQ(m->beep_count.load(), 1u) << "a dropped key beeps";
    EXPECT_NE(m->change_count.load(), changes) << "the front end is told, to sound the beep";
    EXPECT_FALSE(push_key(*m, letter(16)));
    EXPECT_EQ(m->beep_count.load(), 2u);
    EXPECT_EQ(keys_waiting(*m), 15);
    EXPECT_EQ(drain(*m), "abcdefghijklmno") << "the dropped keys never arrive";
    EXPECT_EQ(keys_waiting(*m), 0);
    EXPECT_EQ(m->beep_count.load(), 2u);
}

TEST(key_ring, a_key_taken_out_makes_room_for_one_more) {
    auto m = fresh_machine();
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(push_key(*m, letter(i)));
    key_entry k;
    ASSERT_TRUE(pop_key(*m, &k));
    EXPECT_EQ(k.ascii, 'a');
    EXPECT_EQ(k.scan, 100);
    EXPECT_TRUE(push_key(*m, letter(20)));
    EXPECT_FALSE(push_key(*m, letter(21)));
    EXPECT_EQ(drain(*m), "bcdefghijklmnou");
}

TEST(key_ring, keys_come_out_in_order_around_the_ring) {
    auto m = fresh_machine();
    // Three at a time, 40 rounds: the positions pass the end of the ring many times.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(push_key(*m, letter((round + i) % 26)));
        std::string expected;
        for (int i = 0; i < 3; ++i) expected += static_cast<char>('a' + (round + i) % 26);
        ASSERT_EQ(drain(*m), expected) << "round " << round;
        ASSERT_LT(m->key_head.load(), 16u);
        ASSERT_LT(m->key_tail.load(), 16u);
    }
    EXPECT_EQ(m->beep_count.load(), 0u);
}

TEST(key_ring, an_empty_ring_gives_nothing_and_discarding_empties_it) {
    auto m = fresh_machine();
    key_entry k{key_kind::code, 0xEE, 0xEE};
    EXPECT_FALSE(pop_key(*m, &k));
    EXPECT_EQ(k.ascii, 0xEE) << "nothing is written when there is no key";
    for (int i = 0; i < 5; ++i) push_key(*m, letter(i));
    discard_keys(*m);
    EXPECT_EQ(keys_waiting(*m), 0);
    EXPECT_FALSE(pop_key(*m, &k));
    EXPECT_TRUE(push_key(*m, letter(7)));
    EXPECT_EQ(drain(*m), "h");
}

// Another process may have written anything into the block: only the low four
// bits of each position count, so every read and write stays in the 16 slots.
TEST(key_ring, positions_are_masked_when_the_block_holds_garbage) {
    const struct {
        uint32_t head, tail;
        int waiting; // (tail - head) in the low four bits
    } cases[] = {
        {2147483632u, 2147483632u + 1, 1}, // 0x7FFFFFF0: slot 0, one key at slot 0
        {0xFFFFFFF3u, 0x12345675u, 2},     // slots 3 and 5
        {0x00000010u, 0x00000020u, 0},     // both slot 0: empty
        {0xFFFFFFFFu, 0x0000000Eu, 15},    // slot 15 to slot 14: full
        {0x8000000Au, 0x00000009u, 15},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.head << " " << c.tail);
        auto m = fresh_machine();
        for (int i = 0; i < 16; ++i) m->keys[i] = letter(i);
        m->key_head = c.head;
        m->key_tail = c.tail;
        EXPECT_EQ(keys_waiting(*m), c.waiting);
        bool pushed = push_key(*m, {key_kind::code, 'Z', 1});
        EXPECT_EQ(pushed, c.waiting < 15);
        EXPECT_EQ(m->beep_count.load(), pushed ? 0u : 1u);
        if (pushed) {
            EXPECT_EQ(m->keys[c.tail & 15].ascii, 'Z') << "written at the masked tail";
        }
        key_entry k;
        bool popped = pop_key(*m, &k);
        EXPECT_EQ(popped, pushed || c.waiting > 0);
        if (c.waiting > 0) {
            EXPECT_EQ(k.ascii, 'a' + (c.head & 15)) << "read at the masked head";
        } else if (popped) {
            EXPECT_EQ(k.ascii, 'Z');
        }
        EXPECT_LT(m->key_head.load(), 16u) << "a position is written back in range";
        discard_keys(*m);
        EXPECT_EQ(keys_waiting(*m), 0);
        EXPECT_LT(m->key_head.load(), 16u);
    }
}

} // namespace
