// Front ends live in modules of their own, loaded when the start-up tries
// them: a program that attaches to a machine someone else shows (the viewer
// under the calculator, every program under the driver) loads none of their
// libraries (SDL, X11, libchafa).
#pragma once

#include <string>

#include "front_end.h"

// What a module exports: its row of the table.
#define KOLIKKARI_FRONT_END_MODULE(row)                                                           \
    extern "C" __attribute__((visibility("default"))) const front_end* kolikkari_front_end() {   \
        return &(row);                                                                            \
    }

// A front end's module, file named relative to the running program's folder.
struct front_end_module {
    const char* file;
    const front_end* row = nullptr; // once loaded
    std::string failure;            // why it did not load, once tried
};
// The module's row, loaded on the first call; nullptr with a one-line reason
// when the module is missing or is not a front end. A module stays loaded.
const front_end* load_front_end(front_end_module& module, std::string* reason);

// A row that stands in the table for a module's row: it loads the module when
// asked whether it can run, and passes each call on.
template <front_end_module& module>
bool module_can_run(std::string* reason) {
    const front_end* f = load_front_end(module, reason);
    return f && f->can_run(reason);
}
template <front_end_module& module>
bool module_open(machine& m, std::string* reason) {
    const front_end* f = load_front_end(module, reason);
    return f && f->open(m, reason);
}
template <front_end_module& module>
void module_close() {
    if (module.row) module.row->close();
}
