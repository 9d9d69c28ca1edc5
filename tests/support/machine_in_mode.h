// A machine of the test's own, switched on with the virtual clock, in a video
// mode with that mode's default colour table: a screen to fill by hand.
#pragma once

#include <memory>

#include "machine.h"
#include "palette.h"

inline std::unique_ptr<machine> new_machine(video_mode mode) {
    auto m = std::make_unique<machine>();
    power_on(*m, clock_source::virtual_ticks);
    m->mode = mode;
    load_default_palette(*m, mode);
    return m;
}
