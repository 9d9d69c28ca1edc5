// The key names of the driver's scripts and the terminal's key reading,
// against the PC's own codes written out here as numbers (character code,
// scan code), not taken from the table they test.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

#include "key_names.h"

namespace {

struct named_code {
    const char* name;
    int ascii, scan;
};

const named_code pc_keys[] = {
    {"Enter", 13, 28},      {"Esc", 27, 1},        {"Backspace", 8, 14}, {"Tab", 9, 15},
    {"Shift-Tab", 0, 15},   {"Home", 0, 71},       {"End", 0, 79},       {"Left", 0, 75},
    {"Right", 0, 77},       {"Up", 0, 72},         {"Down", 0, 80},      {"PgUp", 0, 73},
    {"PgDn", 0, 81},        {"Ins", 0, 82},        {"Del", 0, 83},       {"Ctrl-Left", 0, 115},
    {"Ctrl-Right", 0, 116}, {"Ctrl-Home", 0, 119}, {"Ctrl-End", 0, 117}, {"F1", 0, 59},
    {"F2", 0, 60},          {"F3", 0, 61},         {"F4", 0, 62},        {"F5", 0, 63},
    {"F6", 0, 64},          {"F7", 0, 65},         {"F8", 0, 66},        {"F9", 0, 67},
    {"F10", 0, 68},         {"F11", 0, 133},       {"F12", 0, 134},
};

// The letters' scan codes, row by row of the PC keyboard: Q is 16, A 30, Z 44.
const struct {
    const char* letters;
    int first_scan;
} letter_rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};

int scan_of_letter(char letter) {
    for (auto& row : letter_rows)
        for (int i = 0; row.letters[i]; ++i)
            if (row.letters[i] == letter) return row.first_scan + i;
    return -1;
}

void expect_code(const std::string& name, int ascii, int scan) {
    SCOPED_TRACE(name);
    key_entry k{key_kind::nothing, 0xEE, 0xEE};
    ASSERT_TRUE(key_of_name(name, &k));
    EXPECT_EQ(k.kind, key_kind::code);
    EXPECT_EQ(k.ascii, ascii);
    EXPECT_EQ(k.scan, scan);
}

TEST(key_names, each_named_key_gives_the_pc_codes) {
    for (const named_code& c : pc_keys) expect_code(c.name, c.ascii, c.scan);
}

TEST(key_names, ctrl_and_alt_letters_give_the_letter_codes) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        int scan = scan_of_letter(letter);
        ASSERT_GT(scan, 0) << letter;
        // Ctrl and a letter is the letter's place in the alphabet; Alt has no character.
        expect_code(std::string("Ctrl-") + letter, letter - 'A' + 1, scan);
        expect_code(std::string("Alt-") + letter, 0, scan);
    }
    expect_code("Ctrl-H", 8, 35);
    expect_code("Alt-X", 0, 45);
}

TEST(key_names, ctrl_break_is_a_break_not_a_code) {
    key_entry k{};
    ASSERT_TRUE(key_of_name("Ctrl-Break", &k));
    EXPECT_EQ(k.kind, key_kind::ctrl_break);
}

TEST(key_names, names_not_in_the_table_are_refused) {
    for (const char* name :
         {"",       "enter",   "HOME",  "Home ",       "F0",      "F01",  "F13",
          "F1x",    "F",       "Ctrl-", "Ctrl-a",      "Ctrl-1",  "Alt-", "Alt-a",
          "Alt-AB", "Ctrl-AB", "Alt-1", "Ctrl-Break ", "Shift-A", "Space"}) {
        key_entry k{key_kind::code, 0xEE, 0xEE};
        EXPECT_FALSE(key_of_name(name, &k)) << '"' << name << '"';
        EXPECT_EQ(k.ascii, 0xEE) << "a refused name writes nothing";
    }
}

TEST(key_names, a_typed_character_is_its_code_page_byte_without_a_scan_code) {
    for (int b : {int{'a'}, int{'Z'}, int{'5'}, int{' '}, 0x84, 0x94, 0xFF}) {
        key_entry k = key_of_character(static_cast<uint8_t>(b));
        EXPECT_EQ(k.kind, key_kind::code);
        EXPECT_EQ(k.ascii, b);
        EXPECT_EQ(k.scan, 0);
    }
}

// The help texts' list: every name it shows is taken, and every key is shown.
// "X to Y" stands for a run of letters or function keys.
TEST(key_names, the_list_shows_exactly_the_names_taken) {
    std::set<std::string> listed;
    std::string list = key_name_list();
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        size_t to = item.find(" to ");
        if (to == std::string::npos) {
            listed.insert(item);
            continue;
        }
        std::string first = item.substr(0, to), last = item.substr(to + 4);
        size_t stem = first.find_first_of("0123456789");
        if (first[0] == 'F' && stem == 1) {
            for (int f = std::stoi(first.substr(1)); f <= std::stoi(last.substr(1)); ++f)
                listed.insert("F" + std::to_string(f));
        } else {
            ASSERT_EQ(first.substr(0, first.size() - 1), last.substr(0, last.size() - 1)) << item;
            for (char c = first.back(); c <= last.back(); ++c)
                listed.insert(first.substr(0, first.size() - 1) + c);
        }
    }
    for (const std::string& name : listed) {
        key_entry k;
        EXPECT_TRUE(key_of_name(name, &k)) << name << " is listed but refused";
    }
    std::set<std::string> expected = {"Ctrl-Break"};
    for (const named_code& c : pc_keys) expected.insert(c.name);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        expected.insert(std::string("Ctrl-") + letter);
        expected.insert(std::string("Alt-") + letter);
    }
    EXPECT_EQ(listed, expected) << list;
}

} // namespace
