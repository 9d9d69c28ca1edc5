// The viewer's reader and decoder in the test's own process: a machine of its
// own, the picture written to rahvik.gif in a fresh folder and opened as file
// number 1, as the program does.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "console_fixture.h"
#include "failure_of.h"
#include "gif_fixture.h"
#include "gif_reader.h"
#include "lzw_decoder.h"
#include "program_runner.h"
#include "reference_compare.h"
#include "show_picture.h"

struct viewer_test : console_test {
    std::string folder;

    void SetUp() override {
        console_test::SetUp();
        end_program_throws = true;
        folder = fresh_folder();
        ASSERT_NE(folder, "");
    }

    std::string write_picture(const std::string& bytes) {
        std::string path = folder + "/rahvik.gif";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void open_picture(const std::string& bytes) { open_binary(write_picture(bytes), picture_file); }
    // Reads up to the image data, as the viewer does before the mode switch.
    void read_header(const std::string& bytes) {
        open_picture(bytes);
        read_picture_header();
    }
    // The whole picture as the viewer shows it, onto a mode 13h screen that
    // holds marker everywhere, offsets 64000 to 65535 included: the viewer's
    // own mode switch is then no switch, and its fill puts the background
    // (marker unless the test picks another) on the visible 64000.
    void decode(const std::string& bytes) {
        std::string path = write_picture(bytes);
        set_screen_mode(video_mode::mode_13h);
        std::fill(std::begin(m->frame_buffer), std::end(m->frame_buffer), marker);
        show_picture(path);
    }
    // The message of the run-time error that decoding ends with, or "".
    std::string decode_error(const std::string& bytes) {
        return failure_of([&] { decode(bytes); });
    }

    // "" when the viewer shows bytes as the reference decoder does (screen,
    // colour registers, message, where it stopped); else the first difference.
    std::string against_reference(const std::string& bytes) {
        close_all_files();
        set_screen_mode(video_mode::mode_13h);
        std::fill(std::begin(m->frame_buffer), std::end(m->frame_buffer), marker);
        auto r = std::make_unique<reference_outcome>();
        reference_start(*m, *r);
        reference_show(bytes, *r);
        std::string message;
        try {
            message = decode_error(bytes);
        } catch (const program_exit&) {
            message = format_message(bytes);
        }
        close_all_files();
        return difference_from(*r, message, *m);
    }
    // The format message the reader ends with on bytes: in mode 13h it is only
    // drawn, so the reader runs again in the text mode, which writes it to
    // standard output too.
    std::string format_message(const std::string& bytes) {
        close_all_files();
        set_screen_mode(video_mode::text);
        testing::internal::CaptureStdout();
        try {
            read_header(bytes);
        } catch (const program_exit&) {
        }
        std::fflush(stdout);
        std::string written = testing::internal::GetCapturedStdout();
        while (!written.empty() && (written.back() == '\n' || written.back() == '\r'))
            written.pop_back();
        return written;
    }

    int pixel(int x, int y) const { return m->frame_buffer[y * 320 + x]; }
    // The pixels of row y from column x on, n of them.
    std::vector<int> pixels(int x, int y, int n) const {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(m->frame_buffer[y * 320 + x + i]);
        return v;
    }
    int count(int value) const {
        return static_cast<int>(
            std::count(std::begin(m->frame_buffer), std::begin(m->frame_buffer) + 64000, value));
    }
};
