#include "front_end_module.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

// The running program's own folder, with its slash; "" when it cannot be read.
static std::string program_folder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
}

const front_end* load_front_end(front_end_module& module, std::string* reason) {
    if (module.row) return module.row;
    if (!module.failure.empty()) {
        *reason = module.failure;
        return nullptr;
    }
    std::string path = program_folder() + module.file;
    // Never closed: its threads, handlers and exit handlers stay in use.
    // Bound lazily, as a program's own libraries are: the module was linked
    // with every symbol found, and binding all of SDL's and X's at once costs
    // nearly a millisecond of the window's start.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        module.failure = std::string("cannot load ") + module.file + " (" + (why ? why : "?") + ")";
    } else if (auto get =
                   reinterpret_cast<const front_end* (*)()>(dlsym(handle, "kolikkari_front_end"))) {
        module.row = get();
    } else {
        module.failure = std::string(module.file) + " is no front end of this program";
    }
    if (!module.row) *reason = module.failure;
    return module.row;
}
