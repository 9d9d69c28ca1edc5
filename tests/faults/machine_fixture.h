// A machine in the test's own process, with a virtual clock that an idle
// program moves itself, and this process attached to it as a program.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "console.h"
#include "program_life.h"
#include "program_run.h"
#include "render.h"

struct machine_test : ::testing::Test {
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
    void type(const std::string& bytes) {
        for (unsigned char b : bytes) ASSERT_TRUE(push_key(*m, {key_kind::code, b, 0}));
    }
    // Text row n (1-based) without trailing blanks, as UTF-8.
    std::string row(int n) {
        std::string r = screen_rows(*m).at(n - 1);
        while (!r.empty() && r.back() == ' ') r.pop_back();
        return r;
    }
};
