// A fresh folder under the system's temporary directory, open to its owner only and removed with everything
// in it when the scope ends, and the UTF-16 spelling of its paths for the Windows services.
//
//   TemporaryFolder folder;
//   const std::string file = folder.MakeFile("a.txt", "first");
//   FindFirstFileW(WideOf(file).c_str(), &entry);
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

// UTF-8 as UTF-16 units (the test's own texts, so no checks beyond what they need).
inline std::u16string WideOf(std::string_view utf8) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (cp >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    return units;
}

// The same path with backslashes for slashes, as the host hands out Windows paths.
inline std::string WithBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

class TemporaryFolder {
  public:
    TemporaryFolder() : TemporaryFolder(std::filesystem::temp_directory_path().u8string()) {}
    // In the given folder, e.g. on a file system of its own.
    explicit TemporaryFolder(const std::string& base) {
        // A name nobody has taken: making the folder fails on a taken one.
        std::random_device random;
        for (int attempt = 0; attempt < kNameTries && path_.empty(); ++attempt) {
            const std::string candidate = base + kSeparator + "filetime-" + std::to_string(random());
            if (std::filesystem::create_directory(std::filesystem::u8path(candidate))) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("no temporary folder could be made in " + base);
        std::filesystem::permissions(std::filesystem::u8path(path_), std::filesystem::perms::owner_all);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // Folders made unwritable by a test must be writable again for their entries to go.
        const auto writable = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                              std::filesystem::perms::others_exec;
        for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::u8path(path_), ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored)) std::filesystem::permissions(it->path(), writable, ignored);
        }
        std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of an entry in the system's own form, in UTF-8: what a FolderItem for it reports.
    std::string PathOf(std::string_view name) const { return path_ + kSeparator + std::string(name); }

    std::string MakeFile(std::string_view name, std::string_view content = "") const {
        const std::string file = PathOf(name);
        std::ofstream out(std::filesystem::u8path(file), std::ios::binary);
        out << content;
        if (!out) throw std::runtime_error("cannot write " + file);
        return file;
    }
    std::string MakeFolder(std::string_view name) const {
        const std::string folder = PathOf(name);
        std::filesystem::create_directories(std::filesystem::u8path(folder));
        return folder;
    }

    // Every entry of the folder (not below), by name: a file's content, or "<folder>" for a folder.
    std::map<std::string, std::string> Entries() const { return EntriesOf(path_); }

    static std::map<std::string, std::string> EntriesOf(const std::string& folder) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
            const std::string name = entry.path().filename().u8string();
            if (entry.is_directory()) {
                entries[name] = "<folder>";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                entries[name] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return entries;
    }

  private:
    static constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    static constexpr int kNameTries = 100;

    std::string path_;
};
