// The driver's machine in the page: the program runs on a fiber (a stack of
// its own) in the page's one process. Whenever it waits for the clock or a
// key it hands the turn back to the driver, which is what "settled" means
// here; the programs of the interpreter run on the same fiber.
#include <cerrno>
#include <cstring>
#include <emscripten/fiber.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "headless.h"
#include "machine_page.h"

constexpr size_t program_stack_size = 512 * 1024;
constexpr size_t unwind_stack_size = 64 * 1024;

constexpr int most_programs = 4;
struct page_program {
    const char* name;
    page_program_main main;
};
static page_program programs[most_programs];
static int program_count = 0;

void add_page_program(const char* name, page_program_main main) {
    if (program_count < most_programs) programs[program_count++] = {name, main};
}

struct page_fibers {
    emscripten_fiber_t driver, program;
    alignas(16) char driver_unwind[unwind_stack_size];
    alignas(16) char program_stack[program_stack_size];
    alignas(16) char program_unwind[unwind_stack_size];
    page_program_main main = nullptr;
    std::string name;
    std::vector<std::string> words; // the program's name and its arguments
    int status = -1;
    bool ended = false;
};
static page_fibers fibers;

static void back_to_driver() {
    emscripten_fiber_swap(&fibers.program, &fibers.driver);
}

static void run_program_fiber(void*) {
    std::vector<char*> argv;
    for (std::string& word : fibers.words) argv.push_back(word.data());
    argv.push_back(nullptr);
    fibers.status = fibers.main(static_cast<int>(fibers.words.size()), argv.data());
    fibers.ended = true;
    for (;;) back_to_driver(); // a fiber's routine never returns
}

bool headless_machine::start(const std::string& program_path, uint32_t start_hundredths,
                             std::string* reason, int, int) {
    // A path names a file, as natively: the runner puts the host's file there
    // (web_drive) when it exists.
    if (program_path.find('/') != std::string::npos && access(program_path.c_str(), X_OK) != 0) {
        *reason = "cannot run " + program_path + ": " + std::strerror(errno);
        return false;
    }
    std::string name = program_path.substr(program_path.rfind('/') + 1);
    for (int i = 0; i < program_count; ++i)
        if (name == programs[i].name) fibers.main = programs[i].main;
    if (!fibers.main) {
        *reason = "cannot run " + program_path + ": No such file or directory";
        return false;
    }
    m = create_machine(clock_source::virtual_ticks, &fd);
    m->start_hundredths = start_hundredths % hundredths_per_day;
    m->console_input = m->console_output = console;
    if (created) created();
    page_machine = m;
    fibers.name = name;
    fibers.words = {name};
    fibers.words.insert(fibers.words.end(), arguments.begin(), arguments.end());
    page_wait_hook = back_to_driver;
    emscripten_fiber_init_from_current_context(&fibers.driver, fibers.driver_unwind,
                                               sizeof fibers.driver_unwind);
    emscripten_fiber_init(&fibers.program, run_program_fiber, nullptr, fibers.program_stack,
                          sizeof fibers.program_stack, fibers.program_unwind,
                          sizeof fibers.program_unwind);
    program = 1;
    return settle();
}

bool headless_machine::settle() {
    if (!fibers.ended) emscripten_fiber_swap(&fibers.driver, &fibers.program);
    if (fibers.ended) exit_status = fibers.status;
    return true;
}

bool headless_machine::all_ended() {
    return fibers.ended;
}

void headless_machine::power_off() {
    if (!m) return;
    switch_off(*m);
    if (program > 0) settle();
}

headless_machine::~headless_machine() {
    power_off();
}
