// Starting programs, binary files and the run-time error report.
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include "console_fixture.h"
#include "failure_of.h"
#include "headless_start.h"
#include "program_runner.h"
#include "scoped_env.h"

// ---------------------------------------------------------------- run_program

struct launching : console_test {
    std::string folder;
    // Optional because its value needs the folder, which SetUp makes first. It lasts as long as
    // the fixture, and a test that wants another interpreter sets its own on top.
    std::optional<scoped_env> comspec;

    void SetUp() override {
        console_test::SetUp();
        folder = fresh_folder();
        // An interpreter that only writes down how it was started.
        write_file(folder + "/record",
                   "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + folder + "/arguments'\n");
        // A newly written file has no execute permission, and without it the script could not be
        // started as an interpreter.
        chmod((folder + "/record").c_str(), 0755);
        comspec.emplace("COMSPEC", folder + "/record");
    }
    // Empty when the script has not run; one test relies on that.
    std::string arguments() { return read_file(folder + "/arguments"); }
};

TEST_F(launching, the_command_line_reaches_the_interpreter_behind_its_switch) {
    run_program("tauluri.exe");
    // The count of 2 shows that the command line arrives as one argument behind -c, not split at
    // blanks.
    EXPECT_EQ(arguments(), "2\n-c\ntauluri.exe\n");
}

TEST_F(launching, an_empty_command_line_gives_an_empty_tail) {
    // The switch is left out too: the interpreter starts with no arguments at all.
    run_program("");
    EXPECT_EQ(arguments(), "0\n");
}

TEST_F(launching, a_command_line_of_124_characters_runs_and_one_of_125_does_not) {
    // "echo " is 5 characters, and 119 more make 124. The script only records them, so nothing is
    // echoed.
    std::string longest = "echo " + std::string(119, 'x');
    ASSERT_EQ(longest.size(), 124u);
    run_program(longest);
    EXPECT_EQ(arguments(), "2\n-c\n" + longest + "\n");
    // One character more is refused with an error, not cut to the limit.
    EXPECT_EQ(failure_of([&] { run_program(longest + "x"); }), "Illegal function call")
        << "a 125-character command line ran";
}

TEST_F(launching, only_an_upper_case_comspec_names_the_interpreter) {
    // The null takes away the COMSPEC that SetUp set, so only the lower-case name is left to point
    // at the script.
    scoped_env upper("COMSPEC", nullptr);
    scoped_env lower("comspec", folder + "/record");
    // The redirection needs a real shell to carry it out. The recording script would write its
    // arguments file and leave no file called ran.
    run_program("echo ran > '" + folder + "/ran'"); // so /bin/sh ran it
    EXPECT_EQ(read_file(folder + "/ran"), "ran\n");
    EXPECT_EQ(arguments(), "");
}

TEST_F(launching, a_missing_interpreter_is_an_illegal_function_call) {
    // Declared after the fixture's own setting, so this is the value that run_program sees.
    scoped_env missing("COMSPEC", folder + "/no-such-interpreter");
    EXPECT_EQ(failure_of([] { run_program("tauluri.exe"); }), "Illegal function call")
        << "no interpreter, yet it returned";
}

TEST_F(launching, the_child_finds_the_program_beside_the_caller_never_one_in_the_folder) {
    // A planted tauluri.exe in the current folder must not run, even with "."
    // on the search path.
    write_file(folder + "/tauluri.exe", "#!/bin/sh\ntouch '" + folder + "/planted-ran'\n");
    // Without execute permission the planted file could not run in any case, and the test would
    // show nothing.
    chmod((folder + "/tauluri.exe").c_str(), 0755);
    {
        // The dot comes first, so an ordinary search would reach the planted file before any other
        // folder. PATH has to be set here: a null from getenv must not be made into a string.
        scoped_env path("PATH", ".:" + std::string(std::getenv("PATH")));
        scoped_env no_comspec("COMSPEC", nullptr);
        // Makes the folder current, so that the dot on the path and the file name found both refer
        // to it.
        scoped_folder in_folder(folder);
        // command -v writes down which file the name leads to, or nothing if there is none. The
        // closing true makes the exit status 0 even when the program was not found.
        run_program("command -v tauluri.exe > found; tauluri.exe 2>/dev/null; true");
    }
    // A result other than 0 means the marker does not exist, so the planted script did not run.
    EXPECT_NE(access((folder + "/planted-ran").c_str(), F_OK), 0);
    // rfind with position 0 asks whether the text begins with the folder. An empty file passes as
    // well.
    EXPECT_EQ(read_file(folder + "/found").rfind(folder, 0), std::string::npos);
}

TEST_F(launching, the_print_position_is_where_the_child_left_the_cursor) {
    scoped_env no_comspec("COMSPEC", nullptr);
    run_program("true");
    // Set by hand between two runs: the second has to take its print position from the machine's
    // cursor, not from what the screen object remembered after the first.
    m->cursor_row = 25; // as a child that wrote on the last row leaves it
    m->cursor_column = 1;
    run_program("true");
    EXPECT_EQ(screen.cursor_row, 24) << "a line end follows on the last row";
}

// ---------------------------------------------------------------- files

struct binary_files : console_test {
    // The test framework makes a new fixture for each test, so each starts with an empty folder
    // and no files from another.
    std::string folder = fresh_folder();
    std::string path(const char* name) { return folder + "/" + name; }
};

TEST_F(binary_files, a_missing_file_is_created_empty_and_reads_as_zeros) {
    open_binary(path("rahvik.gif"), 1);
    // The length of the text says how many bytes to read. It is filled with blanks so that zeros
    // written over them can be told apart.
    text six(6, ' ');
    read_bytes(1, six);
    EXPECT_EQ(six, std::string(6, '\0'));
    EXPECT_EQ(read_word(1), 0);
    struct stat info;
    ASSERT_EQ(stat(path("rahvik.gif").c_str(), &info), 0);
    // Reading past the end gives zeros but must not make the file longer.
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(binary_files, reads_past_the_end_give_zeros_and_the_position_stops_at_the_end) {
    write_file(path("seven"), "ABCDEFG");
    open_binary(path("seven"), 1);
    text six(6, ' ');
    read_bytes(1, six);
    EXPECT_EQ(six, "ABCDEF");
    // One byte is left for a word of two. It becomes the low byte and the missing high byte is 0,
    // so the word is the code of G, 71.
    EXPECT_EQ(read_word(1), 'G');
    EXPECT_EQ(read_word(1), 0);
    text empty;
    // A text of length 0 asks for nothing and is no error, even at the end of the file.
    read_bytes(1, empty);
    EXPECT_EQ(read_file(path("seven")), "ABCDEFG") << "the file is never changed";
}

// Reads ahead are sized by the file's length at the open: what comes later,
// and a file longer than one read-ahead, must still arrive whole and in order.
TEST_F(binary_files, a_file_grown_after_the_open_and_one_past_the_read_ahead_read_whole) {
    std::string big(200000, ' ');
    // Runs a, h, o, v, c and so on, through all 26 letters before it repeats. Neighbours always
    // differ, so a lost or doubled byte shifts the pattern and the comparison fails.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i * 7 % 26);
    // The file is 100 bytes long at the open. The first read takes 60 of them, so the second
    // starts within the old length and has to go on far beyond it.
    write_file(path("big"), big.substr(0, 100));
    open_binary(path("big"), 1);
    text first(60, ' ');
    read_bytes(1, first);
    write_file(path("big"), big); // rewritten in place, longer
    // 200000 - 60 + 5 = 199945 bytes: the whole remainder and five past the new end, which have to
    // come as zeros.
    text rest(big.size() - 60 + 5, ' ');
    read_bytes(1, rest);
    EXPECT_EQ(first, big.substr(0, 60));
    EXPECT_EQ(rest, big.substr(60) + std::string(5, '\0'));
    // Frees number 1 for the second part; opening a number that is already in use is an error.
    close_all_files();

    open_binary(path("big"), 1);
    text piece(1000, ' ');
    std::string got;
    // 200 reads of 1000 bytes end exactly at the end of the file, so no zeros are added to what is
    // collected.
    for (size_t at = 0; at < big.size(); at += piece.size()) {
        read_bytes(1, piece);
        got += piece;
    }
    EXPECT_EQ(got, big);
}

TEST_F(binary_files, words_are_little_endian_and_signed) {
    // The length is given because the third byte is NUL, where a plain literal would be cut. The
    // low byte comes first: 34 12 is 0x1234, 00 80 is 0x8000 or -32768, and ff ff is -1.
    write_file(path("words"), std::string("\x34\x12\x00\x80\xff\xff", 6));
    open_binary(path("words"), 1);
    EXPECT_EQ(read_word(1), 0x1234);
    EXPECT_EQ(read_word(1), -32768);
    EXPECT_EQ(read_word(1), -1);
}

TEST_F(binary_files, refusals_carry_their_messages) {
    write_file(path("picture"), "x");
    mkdir(path("folder").c_str(), 0755);
    // Each row is a call that must fail. File numbers 0 and 256 are refused as bad numbers, while
    // -1 gets a different message.
    struct case_row {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"empty name", [&] { open_binary("", 1); }, "Bad file name or number"},
        {"number 0", [&] { open_binary(path("picture"), 0); }, "Bad file name or number"},
        {"number 256", [&] { open_binary(path("picture"), 256); }, "Bad file name or number"},
        {"number -1", [&] { open_binary(path("picture"), -1); }, "Illegal function call"},
        {"missing folder", [&] { open_binary(path("nowhere/picture"), 2); }, "Path not found"},
        {"a folder", [&] { open_binary(path("folder"), 3); }, "Path/File access error"},
        {"read from a closed number", [&] { read_word(7); }, "Bad file name or number"},
        {"read from number 300", [&] { read_word(300); }, "Bad file name or number"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure_of(c.call), c.message);
    }
    // Number 1 was used in a failed open above. That it opens now shows that the refusal left the
    // number free; the second open on it must then fail.
    open_binary(path("picture"), 1);
    EXPECT_THROW(open_binary(path("picture"), 1), console_error);
}

TEST_F(binary_files, a_named_file_that_went_missing_is_not_created) {
    // The third argument false turns off the creation that a missing file otherwise gets.
    EXPECT_EQ(failure_of([&] { open_binary(path("gone.gif"), 1, false); }), "File not found");
    struct stat info;
    EXPECT_NE(stat(path("gone.gif").c_str(), &info), 0) << "nothing was created";
}

// A FIFO and a device are refused before anything opens them for reading or
// writing: the watch sees no open of theirs at all, both ways: the kernel's
// refusal at the open, and the stat before it where the kernel has none. The
// device is the far end of a terminal of this test's own, which nothing else
// opens (any process may open /dev/null at any time, as the tests beside this
// one do).
TEST_F(binary_files, what_is_no_regular_file_is_refused_unopened) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    write_file(path("picture"), "GIF89a");
    int terminal = -1, far_end = -1;
    char device[256];
    ASSERT_EQ(openpty(&terminal, &far_end, device, nullptr, nullptr), 0);
    // The test needs only the device's name, which stays valid as long as the other end, terminal,
    // is open.
    close(far_end);
    // The switch outlives this test, so its value is kept here and put back after both rounds.
    bool kernel_as_found = kernel_refuses_irregular;
    for (bool by_kernel : {true, false}) {
        kernel_refuses_irregular = by_kernel;
        for (std::string name : {path("fifo"), std::string(device)}) {
            SCOPED_TRACE(name + (by_kernel ? ", the kernel's refusal" : ", the stat"));
            // Non-blocking, so that reading with no event waiting fails at once instead of
            // hanging. A new watch for each name keeps the events of one out of the next.
            int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            // The watch has to be in place before open_binary is called, or an open would go
            // unseen.
            ASSERT_GE(inotify_add_watch(watch, name.c_str(), IN_OPEN), 0);
            EXPECT_EQ(failure_of([&] { open_binary(name, 1); }), "Path/File access error");
            char events[4096];
            EXPECT_LT(read(watch, events, sizeof events), 0) << "opened for reading or writing";
            close(watch);
        }
        EXPECT_EQ(failure_of([&] { open_binary(folder, 1); }), "Path/File access error");
        // A regular file must still open and read in both ways of refusing, so that neither
        // refuses too much.
        open_binary(path("picture"), 1);
        text six(6, ' ');
        read_bytes(1, six);
        EXPECT_EQ(six, "GIF89a");
        close_all_files();
    }
    kernel_refuses_irregular = kernel_as_found;
    close(terminal);
}

// ---------------------------------------------------------------- reports

struct reports : console_test {
    void SetUp() override {
        console_test::SetUp();
        // Makes the end of the program an exception, program_exit, that a test can catch.
        // Otherwise report_error and end_program would end the test program itself.
        end_program_throws = true;
    }
    void TearDown() override {
        // The flag is shared beyond this fixture, so it is put back for the tests that follow.
        end_program_throws = false;
        console_test::TearDown();
    }
};

TEST_F(reports, a_failure_writes_its_one_line_report_to_the_screen_and_standard_error) {
    locate(3, 1);
    // Written without a line end, so the cursor stays on row 3 and the report has to start a new
    // row itself.
    write_item("before");
    // Starts after "before" was written, so only the report's own output is caught.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        report_error(console_error("Illegal function call", false, 0x1A2B, 0x00FF));
    } catch (const program_exit& e) {
        EXPECT_TRUE(e.after_error);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The module name is padded to eight characters and one blank follows. Both halves of the
    // address are hexadecimal, four digits wide, so 0x00FF keeps its zeros.
    const std::string line = "Illegal function call in module TEST     at address 1A2B:00FF";
    EXPECT_EQ(row(3), "before");
    EXPECT_EQ(row(4), line);
    EXPECT_EQ(screen.cursor_row, 5);
    // Standard output gets the line end that closes the row of "before". Standard error gets the
    // report's line alone.
    EXPECT_EQ(out, "\n" + line + "\n");
    EXPECT_EQ(err, line + "\n");
}

// The address is a number for the failing source file and the failing line:
// the same file gives the same number, the line follows the call.
TEST_F(reports, the_address_is_the_file_number_and_the_line_of_the_failure) {
    // Returns the error by value so that its address can be looked at after the catch.
    auto failure_at = [](auto call) -> console_error {
        try {
            call();
        } catch (const console_error& e) {
            return e;
        }
        // A fatal ASSERT cannot be used in a function that returns a value, so this records the
        // failure and hands back an empty error.
        ADD_FAILURE() << "no failure";
        return console_error("", false, 0, 0);
    };
    // The next line has to stay directly below and hold the whole call: the expected offset is
    // this line's number plus 1.
    const unsigned first_line = __LINE__ + 1;
    console_error first = failure_at([] { fail("Illegal function call"); });
    const unsigned second_line = __LINE__ + 1;
    console_error second = failure_at([] { fail("Out of memory"); });
    EXPECT_EQ(first.offset, first_line);
    EXPECT_EQ(second.offset, second_line);
    EXPECT_EQ(first.segment, second.segment);
    EXPECT_FALSE(first.user_break);
    // Four digits, a colon and four digits are nine characters, which leaves room for the closing
    // NUL.
    char place[16];
    std::snprintf(place, sizeof place, "%04X:%04X", first.segment, first_line);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        report_error(first);
    } catch (const program_exit&) {
    }
    // The text is not needed, but the capture has to be ended or standard output would stay
    // diverted.
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Illegal function call in module TEST     at address " + std::string(place) + "\n");
}

TEST_F(reports, a_break_writes_break_where_the_cursor_is_and_discards_typed_keys) {
    write_item("? 12");
    // Two keys nobody has read yet; the report must leave none of them for whatever runs next.
    type("34");
    try {
        report_error(console_error("*Break*", true, 0, 0));
    } catch (const program_exit&) {
    }
    // No new row, no module and no address: a break is reported differently from an error.
    EXPECT_EQ(row(1), "? 12*Break*");
    EXPECT_EQ(keys_waiting(*m), 0);
}

TEST_F(reports, the_end_switches_back_to_the_start_up_mode_and_clears_it) {
    set_screen_mode(video_mode::mode_13h);
    print_line("picture");
    EXPECT_THROW(end_program(), program_exit);
    EXPECT_EQ(m->mode, video_mode::text);
    EXPECT_EQ(row(1), "");
}

// ---------------------------------------------------------------- real programs

// With no interpreter the calculator ends at once with the report, before any
// screen of its own, and exit code 0; the key prompt comes only on a machine
// whose front end is the console (the next test).
TEST(programs, no_interpreter_ends_the_calculator_with_the_report) {
    std::string folder = fresh_folder();
    std::string out_path = folder + "/out";
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Gives end of file at once, so the program has no typed input to wait for here.
    int in = open("/dev/null", O_RDONLY);
    headless_machine h;
    std::string reason;
    bool started;
    {
        // Needed only while the program starts, hence the inner block; started is declared outside
        // it for the check that follows.
        scoped_env missing("COMSPEC", "/no/such/interpreter");
        started = start_in(h, folder, build_path("rahvik"), 0, &reason, in, out);
    }
    close(in);
    close(out);
    ASSERT_TRUE(started) << reason;
    // At most 100 ticks, so a program that does not end fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 100 && !h.all_ended(); ++i) h.tick();
    EXPECT_TRUE(h.all_ended()) << "no key prompt: the headless machine is not the console";
    EXPECT_EQ(h.exit_status, 0);
    EXPECT_EQ(h.m->mode, video_mode::text) << "no screen of its own came first";
    const std::string start = "Illegal function call in module RAHVIK   at address ";
    // This index counts from 0, unlike row() in the fixtures: it is the second row of the screen.
    std::string report = screen_rows(*h.m)[1];
    EXPECT_EQ(report.substr(0, start.size()), start);
    // Nine characters, four hexadecimal digits on each side of the colon.
    std::string place = report.substr(start.size(), 9);
    // B5C5 is launch.cpp's number, whatever folder it is built in; the line
    // after the colon moves with the source.
    EXPECT_TRUE(place.size() == 9 && place.rfind("B5C5:", 0) == 0 &&
                place.find_first_not_of("0123456789ABCDEF:") == std::string::npos)
        << place;
    // The address taken from the screen is looked for in the file as well, so both must show the
    // same report.
    EXPECT_NE(read_file(out_path).find(start + place), std::string::npos)
        << "text-mode output reaches standard output";
}

// The front end that made the machine says whether it is the console; a
// terminal on standard input and output does not make it one, and a console
// front end needs neither.
TEST(programs, on_a_console_the_report_asks_for_a_key_before_it_ends) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int null_in = open("/dev/null", O_RDONLY), null_out = open("/dev/null", O_WRONLY);
    // The two cases set the flag and the terminal against each other, so whether the prompt
    // appears can depend only on the flag.
    const struct {
        const char* what;
        bool console;
        int in, out;
    } cases[] = {
        {"a console front end with no terminal", true, null_in, null_out},
        {"a terminal, but not the console", false, slave, slave},
    };
    scoped_env missing("COMSPEC", "/no/such/interpreter");
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_machine h;
        // Set before the program starts, because the report comes during the start.
        h.console = c.console;
        std::string reason;
        bool started = start_in(h, fresh_folder(), build_path("rahvik"), 0, &reason, c.in, c.out);
        ASSERT_TRUE(started) << reason;
        std::vector<std::string> rows = screen_rows(*h.m);
        EXPECT_NE(rows[1].find("Illegal function call"), std::string::npos) << rows[1];
        if (c.console) {
            // The prompt is 31 characters long; the comparison leaves out what follows it in the
            // row.
            EXPECT_EQ(rows[3].substr(0, 31), "Hit any key to return to system");
            // No key has been sent yet, so after 100 ticks the program must still be there.
            for (int i = 0; i < 100; ++i) h.tick();
            EXPECT_FALSE(h.all_ended()) << "it waits for the key";
            // The space bar, with its character code and its scan code 57.
            h.type({{key_kind::code, ' ', 57}});
        } else {
            EXPECT_EQ(rows[3].find("Hit any key"), std::string::npos) << rows[3];
        }
        for (int i = 0; i < 100 && !h.all_ended(); ++i) h.tick();
        EXPECT_TRUE(h.all_ended());
        EXPECT_EQ(h.exit_status, 0);
    }
    // Closed only here because both cases take their descriptors from the same list.
    close(null_in);
    close(null_out);
    close(slave);
    close(master);
}

TEST(programs, without_a_machine_or_a_display_a_program_says_so_on_one_line) {
    std::string folder = fresh_folder();
    // Takes away the two display variables and the machine's, so the program has nowhere to show
    // itself. The timeout ends one that would go on running, and the quotes keep a path with
    // blanks together.
    run_result r =
        run_in(folder, "env -u DISPLAY -u WAYLAND_DISPLAY -u KOLIKKARI_MACHINE timeout 20 '" +
                           build_path("rahvik") + "'");
    EXPECT_NE(r.exit_code, 0);
    // A run ended by the timeout would also give an exit code other than 0, so the message is what
    // shows that the program itself gave up.
    EXPECT_EQ(r.err.rfind("rahvik: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}
