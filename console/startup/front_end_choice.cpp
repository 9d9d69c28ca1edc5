/*
 * Picks the front end for this run and opens it. choose_front_end tries the one named in the
 * environment or, when the variable is unset or empty, walks the table in order until one opens;
 * open_front_end then registers its close function for leave_program to call.
 */
#include "front_end_choice.h"

#include <cstdlib>

#include "front_end_table.h"
#include "program_life.h"

static bool try_front_end(const front_end& f, machine& m, std::string* reason) {
    return f.can_run(reason) && f.open(m, reason);
}

static std::string names_of(std::span<const front_end* const> table) {
    std::string names;
    for (size_t i = 0; i < table.size(); ++i) {
        // Three names give "a, b or c", two give "a or b".
        if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
        names += table[i]->name;
    }
    return names;
}

const front_end* choose_front_end(std::span<const front_end* const> table, machine& m,
                                  std::string* reason) {
    const char* asked = std::getenv(front_end_variable);
    if (asked && *asked) {
        // A front end asked for by name is the only one tried; its failure does not fall back to
        // the others.
        for (const front_end* f : table)
            if (std::string(asked) == f->name) return try_front_end(*f, m, reason) ? f : nullptr;
        *reason =
            std::string(front_end_variable) + " is \"" + asked + "\"; it can be " + names_of(table);
        return nullptr;
    }
    std::string why_not;
    for (const front_end* f : table) {
        std::string this_one;
        if (try_front_end(*f, m, &this_one)) return f;
        why_not += (why_not.empty() ? "" : ", and ") + this_one;
    }
    *reason = why_not;
    return nullptr;
}

bool open_front_end(machine& m, std::string* reason) {
    const front_end* f = choose_front_end(front_end_table, m, reason);
    if (!f) return false;
    set_front_end_stop(f->close);
    return true;
}
