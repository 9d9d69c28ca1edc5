// Reading the type-ahead buffer without waiting.
#include "console.h"
#include "idle.h"
#include "program_life.h"

text poll_key() {
    key_entry key;
    while (pop_key(*the_machine, &key)) {
        note_poll(true);
        switch (key.kind) {
        case key_kind::ctrl_break: continue; // yields nothing; the same call goes on
        case key_kind::nothing: return text();
        case key_kind::code:
            if (key.ascii != 0) return text(1, static_cast<char>(key.ascii));
            return text{'\0', static_cast<char>(key.scan)};
        }
    }
    note_poll(false);
    return text();
}
