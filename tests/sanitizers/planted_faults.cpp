// One fault of each sanitizer, the one named by the argument: undefined (a
// signed overflow), address (a write past a heap block), leak (a block never
// freed). Built only in the sanitizer build; planted_faults.sh runs it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The block's only pointer is gone with the frame: nothing live still holds
// it when the leak check scans the stack at the end.
__attribute__((noinline)) static void leak(size_t size) {
    char* block = static_cast<char*>(std::malloc(size));
    std::memset(block, 'x', size);
    std::printf("%c\n", block[size - 1]);
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // From outside, so that the compiler cannot see the fault coming.
    int n = static_cast<int>(std::strlen(argv[1]));
    if (std::strcmp(argv[1], "undefined") == 0) {
        int sum = INT_MAX - 8 + n;
        std::printf("%d\n", sum);
    } else if (std::strcmp(argv[1], "address") == 0) {
        // Through memset: UndefinedBehaviorSanitizer would see a plain store.
        char* block = static_cast<char*>(std::malloc(7));
        std::memset(block, 'x', static_cast<size_t>(n) + 1);
        std::printf("%c\n", block[0]);
        std::free(block);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        leak(static_cast<size_t>(n));
    } else {
        return 2;
    }
    return 0;
}
