// A machine in the test's own process: a virtual clock that an idle program
// moves itself, and this process attached to it as a program.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "program_life.h"
#include "program_run.h"
#include "render.h"
#include "text_rows.h"

struct console_test : ::testing::Test {
    machine* m = nullptr;
    int fd = -1;

    void SetUp() override {
        m = create_machine(clock_source::virtual_ticks, &fd);
        ASSERT_NE(m, nullptr);
        m->self_clocked = 1;
        attach_program(m, -1, "TEST");
    }
    void TearDown() override {
        close_all_files();
        munmap(m, sizeof(machine));
        close(fd);
    }

    // Keys typed ahead, as the keyboard would deliver them.
    void type(const std::string& bytes) {
        for (unsigned char b : bytes) ASSERT_TRUE(push_key(*m, {key_kind::code, b, 0}));
    }
    void press(uint8_t ascii, uint8_t scan) {
        ASSERT_TRUE(push_key(*m, {key_kind::code, ascii, scan}));
    }

    std::string row(int n) { return trimmed_row(*m, n); }
};
