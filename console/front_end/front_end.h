// The contract every front end keeps: one row of the start-up's table, and the
// parts of a display loop that are alike in every front end (display_loop.h).
//
// A front end shows one machine to a person and feeds it keys. The start-up
// walks its table in order: the first row that can run here and opens is the
// front end of the new machine; KOLIKKARI_FRONT_END=NAME asks for one.
//
// Adding a front end NAME
// -----------------------
// It is a folder and one line:
//
//   console/NAME/CMakeLists.txt   a static library console_NAME on
//                                 console_front_end (so on the machine, never
//                                 on the services), then its module:
//                                   add_front_end_module(NAME console_NAME
//                                                        NAME_module.cpp)
//   console/NAME/NAME.h, .cpp     extern const front_end NAME_front_end: its
//                                 name "NAME" and can_run, open, close below
//   console/NAME/NAME_module.cpp  KOLIKKARI_FRONT_END_MODULE(NAME_front_end)
//   console/NAME/README.md        what each of its files holds
//   console/front_ends.txt        the line NAME, where it is to be tried
//
// From that line follow: the folder's place in the build, the start-up's
// table (written from the list, console/startup/front_end_table.cpp.in), a
// build of any program building the module too, its install beside the
// programs (packaging/CMakeLists.txt), the package test's file list, and the
// values KOLIKKARI_FRONT_END takes. Two texts name the front ends for people:
// README.md (the modules under libexec/kolikkari/, KOLIKKARI_FRONT_END's
// values) and packaging/rahvik.6 (KOLIKKARI_FRONT_END); desktop.front_end_docs
// fails until they name the new one. tests/startup pins the real table's
// messages (the walk's reasons when none can run, the values the variable
// takes): they gain the new row's. A module that links a new library adds
// it to build.sh's packages (the package's Depends follow from the binary).
// Its keys: name the host's keys as PC keys (pc_key in pc.h) and take their
// forms from press_of (key_names.h), as window_keys.cpp, web_keys.cpp and
// terminal_keys.cpp do; tests/front_end's parity test takes a new column.
//
// The calls, in order, all on the program's thread unless said:
//
// 1. can_run(&reason): is it possible here, judged without opening anything
//    (a display named, a terminal on standard input and output)? The
//    start-up asks each row in turn, or only the row the variable names.
// 2. open(m, &reason): take the host's device, draw nothing yet that the
//    machine has not got, and start the display thread with
//    start_display_thread (it runs with SIGINT, SIGTERM and SIGHUP blocked:
//    the program's thread has their handlers, which switch the machine off).
//    Return once the first frame can be drawn; on failure leave nothing open
//    and say why in one line. The start-up then registers close as the
//    program's front-end stop and marks the machine as the console.
// 3. The display thread, until stop_requested:
//    - sleeps on its host descriptors and wake_descriptor, for
//      wait_before_look (every answer_watch_ms for a while after a key it
//      pushed, else just after the next PC clock tick), never longer;
//    - turns host input into push_key calls (a full ring drops the key; the
//      services beep for it), calls key_pushed after each, and switches the
//      machine off on second_break (Ctrl-Break twice within a second);
//    - on its quit key (Ctrl-Alt-Q), its window closed, or its host gone,
//      calls switch_off: every program ends with exit code 0, and the
//      program's thread then calls close;
//    - sounds new_beeps since it last looked;
//    - draws from a screen_snapshot when frame_due and the machine's
//      change_count, mode or cursor moved since the last frame: the programs
//      write the machine from another thread or process at any time.
// 4. close(): from the program's end, a run-time error's end or a power-off:
//    stop_display_thread, then give back what open took (the terminal's
//    modes, the window). Harmless when nothing is open, and when called from
//    the display thread itself.
#pragma once

#include <string>

#include "machine.h"

struct front_end {
    // KOLIKKARI_FRONT_END's value that asks for this front end.
    const char* name;
    // Whether it can run here, looked at without opening anything (a display
    // named, a terminal on standard input and output). False with a one-line
    // reason.
    bool (*can_run)(std::string* reason);
    // Shows m and starts feeding it keys; returns once the first frame can
    // be drawn. False with a one-line reason, and nothing left open.
    bool (*open)(machine& m, std::string* reason);
    // Stops showing m and gives back what open took; harmless when nothing
    // is open, and from the front end's own thread (it then does nothing).
    void (*close)();
};

// The variable that asks for one front end by its name.
constexpr const char* front_end_variable = "KOLIKKARI_FRONT_END";
