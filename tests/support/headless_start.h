// Starting a built program on a headless machine in a folder of the test's
// choosing, the test's own current folder left as it was.
#pragma once

#include <string>

#include "headless.h"
#include "scoped_env.h"

inline bool start_in(headless_machine& h, const std::string& folder,
                     const std::string& program_path, uint32_t start_hundredths,
                     std::string* reason, int stdin_fd = -1, int stdout_fd = -1) {
    scoped_folder here(folder);
    return h.start(program_path, start_hundredths, reason, stdin_fd, stdout_fd);
}
