// The PC clock as seconds since midnight.
#include "console.h"
#include "idle.h"
#include "program_life.h"

// A changed reading counts as news to the idle check; UINT32_MAX makes the first one news. 4321
// hundredths give 43.21.
float timer_seconds() {
    static uint32_t last_hundredths = UINT32_MAX;
    uint32_t hundredths = time_of_day_hundredths(*the_machine);
    note_clock_poll(hundredths != last_hundredths);
    last_hundredths = hundredths;
    long double seconds = static_cast<long double>(hundredths) / 100;
    return static_cast<float>(seconds);
}
