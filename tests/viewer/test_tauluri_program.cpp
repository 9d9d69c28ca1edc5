// The real tauluri, driven headless by kolikkari-drive in a folder of its own:
// the palette it loads, the file it leaves, the messages it ends with.
#include <sys/stat.h>

#include "gif_fixture.h"
#include "program_runner.h"
#include <gtest/gtest.h>

// Runs tauluri on the picture (none when empty) with a kolikkari-drive script.
static run_result run_viewer(const std::string& folder, const std::string& picture,
                             const std::string& script) {
    if (!picture.empty()) write_file(folder + "/rahvik.gif", picture);
    write_file(folder + "/view.drive", script);
    return run_in(folder, "'" + build_path("kolikkari-drive") + "' view.drive '" +
                              build_path("tauluri") + "'");
}

// One pixel of colour 0 at (5, 5) on the background.
static test_gif dot(int table_bits, bool global_table, int background) {
    test_gif g;
    g.table_bits = table_bits;
    g.global_table = global_table;
    g.background = background;
    g.left = 5, g.top = 5;
    g.codes = with_widths(2, {4, 0, 5});
    return g;
}

TEST(tauluri_program, the_palette_goes_to_the_registers_divided_by_4) {
    test_gif two = dot(0, true, 1);
    two.colors = std::string("\x00\x03\x04\x82\xFC\xFF", 6);
    test_gif all = dot(7, true, 1); // entry k holds bytes 3k, 3k + 1, 3k + 2 (mod 256)
    test_gif none = dot(0, false, 9);
    struct {
        const char* name;
        test_gif picture;
        const char* checks;
    } cases[] = {
        {"2 colours", two,
         "dac 0 0 0 1\ndac 1 32 63 63\n"
         "dac 2 0 42 0\n"}, // the mode's own from entry 2 on
        {"256 colours", all, "dac 85 63 0 0\ndac 100 11 11 11\ndac 255 63 63 63\n"},
        {"no global table", none, "dac 0 0 0 0\ndac 1 0 0 42\ndac 9 21 21 63\npixel 0 0 9\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string("mode 13h\n") + c.checks + "pixel 5 5 0\npixel 6 5 " +
                             std::to_string(c.picture.background) + "\npixel 319 199 " +
                             std::to_string(c.picture.background) +
                             "\nkey Esc\nmode text\nexit 0\n";
        run_result r = run_viewer(fresh_folder(), pack(c.picture), script);
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

TEST(tauluri_program, a_missing_picture_is_left_behind_empty_and_ends_every_run_the_same) {
    std::string folder = fresh_folder();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        run_result r =
            run_viewer(folder, "", "row 1 \"Unknown extension type.\"\nmode text\nexit 0\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "Unknown extension type.\n") << "echoed to standard output";
        struct stat info;
        ASSERT_EQ(stat((folder + "/rahvik.gif").c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
    }
}

TEST(tauluri_program, a_format_message_is_a_text_line_on_standard_output_with_no_report) {
    test_gif g = dot(0, true, 0);
    g.aspect = 49;
    run_result r = run_viewer(fresh_folder(), pack(g),
                              "mode text\nrow 1 \"Bad screen descriptor.\"\nexit 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Bad screen descriptor.\n");
    EXPECT_EQ(r.err, "");
}

TEST(tauluri_program, image_data_that_runs_out_is_a_run_time_error_without_the_key_wait) {
    test_gif g = dot(0, true, 0);
    g.codes = with_widths(2, {4, 1, 1});
    // No key is ever typed: the viewer must end by itself.
    run_result r = run_viewer(fresh_folder(), pack(g), "exit 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Illegal function call in module TAULURI  at address "), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Hit any key"), std::string::npos)
        << "the driver without --console is not the console";
}
