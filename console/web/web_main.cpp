// The page's programs: rahvik as the first program, and tauluri for the
// in-page command interpreter by the names the calculator and a person use.
#include "in_page_programs.h"

int rahvik_main(int argc, char** argv);
int tauluri_main(int argc, char** argv);

int main() {
    add_in_page_program("tauluri.exe", tauluri_main);
    add_in_page_program("tauluri", tauluri_main);
    char name[] = "rahvik";
    char* argv[] = {name, nullptr};
    return rahvik_main(1, argv);
}
