// Forged machine blocks and malformed machine variables, handed to the real
// viewer: it either refuses them with one line on standard error and exit
// code 1, or runs on them with every index held inside its array and ends
// with 0. It is never killed by a signal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine.h"

namespace {

// The 1 x 1 picture: the viewer shows it and waits for a key.
const unsigned char tiny_gif[] = {'G', 'I', 'F', '8', '9',  'a',  1,    0,    1, 0, 0x80, 0,
                                  0,   0,   0,   0,   0xff, 0xff, 0xff, 0x2c, 0, 0, 0,    0,
                                  1,   0,   1,   0,   0,    2,    2,    0x44, 1, 0, 0x3b};

struct outcome {
    bool exited = false; // false: killed by a signal, or still running after 20 s
    int code = -1;
    std::string error_output;
};

struct forged_machine : ::testing::Test {
    machine* m = nullptr;
    int fd = -1, lifeline = -1, lifeline_write = -1;
    std::string folder;

    void SetUp() override {
        m = create_machine(clock_source::virtual_ticks, &fd);
        ASSERT_NE(m, nullptr);
        m->self_clocked = 1; // no driver: the waiting viewer moves the clock itself
        ASSERT_TRUE(make_lifeline(&lifeline, &lifeline_write));
        char name[] = "/tmp/kolikkari-forged-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        FILE* picture = std::fopen((folder + "/rahvik.gif").c_str(), "wb");
        ASSERT_NE(picture, nullptr);
        std::fwrite(tiny_gif, 1, sizeof tiny_gif, picture);
        std::fclose(picture);
    }
    void TearDown() override {
        munmap(m, sizeof(machine));
        close(fd);
        close(lifeline);
        close(lifeline_write);
        std::system(("rm -rf " + folder).c_str());
    }

    // A new block for the next forged case, in place of the last one.
    void fresh_machine() {
        int old_fd = fd;
        machine* fresh = create_machine(clock_source::virtual_ticks, &fd);
        ASSERT_NE(fresh, nullptr);
        munmap(m, sizeof(machine));
        close(old_fd);
        m = fresh;
    }

    // The viewer has switched to its picture's mode. Another process writes
    // the byte: read it afresh each time.
    bool picture_shown() const {
        return *reinterpret_cast<const volatile uint8_t*>(&m->mode) !=
               static_cast<uint8_t>(video_mode::text);
    }

    std::string standard_variable() const {
        return std::to_string(fd) + ":-1:" + std::to_string(lifeline);
    }

    // Runs the viewer in the folder with the machine variable set to value;
    // presses a key once the picture shows (or after waiting for it in vain)
    // and switches off if that key has not ended it, so that a viewer that
    // attached ends whatever its keyboard ring held. The limits are far
    // beyond what a viewer takes: they only keep a broken one from hanging.
    outcome view(const std::string& value) {
        int errors[2];
        EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
        pid_t child = fork();
        if (child == 0) {
            dup2(errors[1], 2);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv(machine_variable, value.c_str(), 1);
            std::string viewer = std::string(KOLIKKARI_BUILD_DIR) + "/tauluri";
            execl(viewer.c_str(), viewer.c_str(), nullptr);
            _exit(127);
        }
        close(errors[1]);
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
        outcome result;
        int status = 0;
        const int64_t ms = 1000000, start = monotonic_ns();
        int64_t key_at = -1;
        bool switched_off = false;
        for (int64_t now = start; now - start < 20000 * ms; now = monotonic_ns()) {
            if (waitpid(child, &status, WNOHANG) == child) {
                result.exited = WIFEXITED(status);
                result.code = result.exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (key_at < 0 && (picture_shown() || now - start > 5000 * ms)) {
                push_key(*m, {key_kind::code, 'x', 45});
                key_at = now;
            }
            if (key_at >= 0 && !switched_off && now - key_at > 5000 * ms) {
                switch_off(*m);
                switched_off = true;
            }
            usleep(1000);
        }
        if (result.code < 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        char buffer[4096];
        ssize_t n;
        while ((n = read(errors[0], buffer, sizeof buffer)) > 0)
            result.error_output.append(buffer, static_cast<size_t>(n));
        close(errors[0]);
        return result;
    }
};

int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

} // namespace

TEST_F(forged_machine, indices_out_of_range_are_masked_or_clamped) {
    struct forgery {
        const char* what;
        std::function<void(machine&)> forge;
    };
    const forgery cases[] = {
        {"key ring head far out, a key waiting",
         [](machine& b) {
             b.key_head.store(2147483632u);
             b.key_tail.store(1);
         }},
        {"key ring tail far out", [](machine& b) { b.key_tail.store(0xFFFFFFFFu); }},
        {"both far out and equal once masked",
         [](machine& b) {
             b.key_head.store(0x7FFFFFF3u);
             b.key_tail.store(0x10000003u);
         }},
        {"cursor outside the grid",
         [](machine& b) {
             b.cursor_row = 250;
             b.cursor_column = 250;
         }},
        {"colour-table position past blue",
         [](machine& b) {
             b.dac_component = 200;
             b.dac_write_index = 255;
         }},
        {"every process slot taken by nonsense",
         [](machine& b) {
             for (process_slot& s : b.processes) {
                 s.pid.store(-1);
                 s.parent_slot = 1 << 30;
                 s.state.store(77);
             }
         }},
        {"clock far along",
         [](machine& b) {
             b.start_hundredths = 0xFFFFFFFFu;
             b.tick_count.store(~0ull >> 8);
         }},
    };
    for (const forgery& f : cases) {
        SCOPED_TRACE(f.what);
        ASSERT_NO_FATAL_FAILURE(fresh_machine());
        m->self_clocked = 1;
        f.forge(*m);
        outcome o = view(standard_variable());
        EXPECT_TRUE(o.exited) << "ended by signal " << o.code - 128;
        EXPECT_EQ(o.code, 0) << o.error_output;
    }
}

TEST_F(forged_machine, a_block_that_is_not_a_machine_is_refused_in_one_line) {
    struct forgery {
        const char* what;
        std::function<void(machine&, int)> forge;
    };
    const forgery cases[] = {
        {"wrong magic", [](machine& b, int) { b.magic = 0x12345678; }},
        {"wrong size", [](machine& b, int) { b.size = 16; }},
        {"unknown video mode", [](machine& b, int) { b.mode = static_cast<video_mode>(7); }},
        {"unknown clock source", [](machine& b, int) { b.clock = static_cast<clock_source>(9); }},
        {"a block cut short", [](machine&, int d) { ASSERT_EQ(ftruncate(d, 100), 0); }},
    };
    for (const forgery& f : cases) {
        SCOPED_TRACE(f.what);
        ASSERT_NO_FATAL_FAILURE(fresh_machine());
        f.forge(*m, fd);
        outcome o = view(standard_variable());
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(lines(o.error_output), 1) << o.error_output;
        EXPECT_NE(o.error_output.find(machine_variable), std::string::npos) << o.error_output;
    }
}

TEST_F(forged_machine, a_malformed_machine_variable_is_refused_in_one_line) {
    std::string b = std::to_string(fd), l = std::to_string(lifeline);
    int plain = open((folder + "/rahvik.gif").c_str(), O_RDONLY);
    ASSERT_GE(plain, 3);
    std::string p = std::to_string(plain);
    const std::string cases[] = {
        "",
        "abc",
        b,
        b + ":-1",              // without the lifeline
        b + ":-1xyz",           // trailing garbage
        b + ":-1:" + l + "xyz", // trailing garbage
        b + ":-1:" + l + ":",   // one field too many
        b + ":32:" + l,         // slot past the last
        b + ":-2:" + l,         // slot below -1
        "+" + b + ":-1:" + l,   // a sign on a descriptor
        " " + b + ":-1:" + l,   // a blank in front
        b + ":-1:" + b,         // the block as its own lifeline
        l + ":-1:" + b,         // the two swapped
        b + ":-1:99999999999",  // past the largest descriptor
        b + ":-1:" + p,         // a lifeline that is not a pipe
        "2:-1:" + l,            // a standard stream as the block
        "999:-1:" + l,          // a descriptor that is not open
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE("KOLIKKARI_MACHINE=\"" + value + "\"");
        outcome o = view(value);
        EXPECT_TRUE(o.exited);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(lines(o.error_output), 1) << o.error_output;
    }
    close(plain);
}

TEST_F(forged_machine, parse_takes_exactly_three_decimal_fields) {
    int block, slot, life;
    EXPECT_TRUE(parse_machine_variable("3:-1:4", &block, &slot, &life));
    EXPECT_EQ(block, 3);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(life, 4);
    EXPECT_TRUE(parse_machine_variable("2147483647:31:5", &block, &slot, &life));
    EXPECT_FALSE(parse_machine_variable("2147483648:31:5", &block, &slot, &life));
    EXPECT_FALSE(parse_machine_variable("3:-1xyz", &block, &slot, &life));
    EXPECT_FALSE(parse_machine_variable("3:-1:4 ", &block, &slot, &life));
    EXPECT_FALSE(parse_machine_variable("3::4", &block, &slot, &life));
    EXPECT_FALSE(parse_machine_variable("-3:0:4", &block, &slot, &life));
}
