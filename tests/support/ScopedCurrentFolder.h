// Makes a folder the process's current folder until the scope ends, then the one before it again (POSIX
// only). The current folder is the whole process's: each test runs in a process of its own.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <string>

class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const std::string& folder) {
        char before[PATH_MAX];
        if (!getcwd(before, sizeof before)) throw std::runtime_error("no current folder");
        before_ = before;
        if (chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);
    }
    ~ScopedCurrentFolder() {
        if (chdir(before_.c_str()) != 0) std::terminate();
    }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  private:
    std::string before_;
};
