// A new empty directory for the files of one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The native path of an entry, in UTF-8: what a FolderItem for it reports.
    std::string path(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;
    std::optional<std::string> read(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted

  private:
    std::filesystem::path root_;
};

}  // namespace e2e
