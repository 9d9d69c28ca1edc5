// The message a console operation fails with, so that a test states the
// expected failure in one line; "" when the operation returned.
#pragma once

#include <string>

#include "console.h"

// user_break, when given, receives whether the failure was a user's break.
template <class Call>
std::string failure_of(Call&& call, bool* user_break = nullptr) {
    try {
        call();
    } catch (const console_error& e) {
        if (user_break) *user_break = e.user_break;
        return e.what();
    }
    return "";
}
