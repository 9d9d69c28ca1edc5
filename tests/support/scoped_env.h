// Process-wide settings a test changes for one scope: the old value comes back
// in the destructor, so an assertion that returns early leaks nothing into the
// tests that follow.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// An environment variable set to value, or unset when value is nullptr.
class scoped_env {
  public:
    scoped_env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    scoped_env(const char* name, const std::string& value) : scoped_env(name, value.c_str()) {}
    ~scoped_env() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// The current folder, for operations that work in it and take no folder.
class scoped_folder {
  public:
    explicit scoped_folder(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~scoped_folder() {
        std::error_code ignored; // a destructor must not throw; the old folder exists
        std::filesystem::current_path(old_, ignored);
    }
    scoped_folder(const scoped_folder&) = delete;
    scoped_folder& operator=(const scoped_folder&) = delete;

  private:
    std::filesystem::path old_;
};
