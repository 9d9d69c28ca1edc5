// Running the built programs from a test: in a fresh folder, with their
// standard error and exit code kept.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

inline std::string build_path(const std::string& name) {
    return std::string(KOLIKKARI_BUILD_DIR) + "/" + name;
}

// A new empty folder under the system's temporary folder, removed when the
// test binary ends.
inline std::string fresh_folder() {
    static struct folders {
        std::vector<std::string> made;
        ~folders() {
            for (const std::string& f : made) std::filesystem::remove_all(f);
        }
    } all;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kolikkari-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return "";
    all.made.push_back(pattern);
    return pattern;
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct run_result {
    int exit_code;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs a shell command line in folder; stdin is empty.
inline run_result run_in(const std::string& folder, const std::string& command) {
    std::string out = folder + "/.stdout", err = folder + "/.stderr";
    std::string line =
        "cd '" + folder + "' && " + command + " </dev/null >'" + out + "' 2>'" + err + "'";
    int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}
