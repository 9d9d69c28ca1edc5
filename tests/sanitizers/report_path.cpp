// Linked into every program of the sanitizer build (report_path.cmake).
// GCC's UndefinedBehaviorSanitizer is a library of its own beside the address
// sanitizer's, and the call with which it sets its report file from
// UBSAN_OPTIONS' log_path binds to the address sanitizer's copy of that call:
// its own reports stay on standard error, where a test that does not look at
// a child's output never sees them. This sets its own copy, once both have
// started and before main.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

// The value of log_path in options (the last one counts, as for the
// sanitizers), or nullptr.
static const char* log_path_in(const char* options, char* path, size_t size) {
    const char* found = nullptr;
    size_t length = 0;
    constexpr char key[] = "log_path=";
    for (const char* at = std::strstr(options, key); at; at = std::strstr(at + 1, key)) {
        if (at != options && !std::strchr(" ,:\t\n\r", at[-1])) continue;
        found = at + sizeof key - 1;
        length = std::strcspn(found, " ,:\t\n\r");
    }
    if (!found || length == 0 || length >= size) return nullptr;
    std::memcpy(path, found, length);
    path[length] = '\0';
    return path;
}

__attribute__((constructor)) static void send_ubsan_reports_to_log_path() {
    const char* options = std::getenv("UBSAN_OPTIONS");
    static char path[4096];
    if (!options || !log_path_in(options, path, sizeof path)) return;
    void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!ubsan) return; // a runtime that honours log_path itself
    auto set_report_path =
        reinterpret_cast<void (*)(const char*)>(dlsym(ubsan, "__sanitizer_set_report_path"));
    if (set_report_path) set_report_path(path);
    dlclose(ubsan);
}
