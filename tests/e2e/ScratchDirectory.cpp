/*
 * Gives a test its own directory under the system's temporary folder. The constructor creates it
 * and keeps its path in root_; the other methods resolve UTF-8 names against that path, and the
 * destructor removes the whole tree.
 */
#include "e2e/ScratchDirectory.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace e2e {

ScratchDirectory::ScratchDirectory() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("filetime-e2e-" + std::to_string(random()));
        // False means the directory already exists, perhaps from another run, so another number is
        // tried; other failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            root_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch directory could be made under " + base.u8string());
}

ScratchDirectory::~ScratchDirectory() {
    // With an error code remove_all does not throw on a file system error, which would end the
    // program in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDirectory::path(const std::string& name) const {
    return (root_ / std::filesystem::u8path(name)).u8string();
}

void ScratchDirectory::write(const std::string& name, const std::string& content) const {
    std::ofstream out(root_ / std::filesystem::u8path(name), std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path(name));
}

std::optional<std::string> ScratchDirectory::read(const std::string& name) const {
    std::ifstream in(root_ / std::filesystem::u8path(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file gives an empty string, not nullopt, which stands for a file that cannot be
    // opened.
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> ScratchDirectory::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        found.push_back(entry.path().filename().u8string());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace e2e
