// A fresh folder under the system's temporary directory, removed with everything in it when the scope ends
// (POSIX only), and the UTF-16 spelling of its paths for the Windows services.
//
//   TemporaryFolder folder;
//   const std::string file = folder.MakeFile("a.txt", "first");
//   FindFirstFileW(WideOf(file).c_str(), &entry);
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
    TemporaryFolder() : TemporaryFolder(SystemTemporaryDirectory()) {}
    // In the given folder, e.g. on a file system of its own.
    explicit TemporaryFolder(const std::string& base) {
        std::string pattern = base + "/filetime-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + base);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // Folders made unwritable by a test must be writable again for their entries to go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored)) chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

    std::string MakeFile(std::string_view name, std::string_view content = "") const {
        const std::string file = PathOf(name);
        std::ofstream out(file, std::ios::binary);
        out << content;
        if (!out) throw std::runtime_error("cannot write " + file);
        return file;
    }
    std::string MakeFolder(std::string_view name) const {
        const std::string folder = PathOf(name);
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Every entry of the folder (not below), by name: a file's content, or "<folder>" for a folder.
    std::map<std::string, std::string> Entries() const { return EntriesOf(path_); }

    static std::map<std::string, std::string> EntriesOf(const std::string& folder) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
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
    static std::string SystemTemporaryDirectory() {
        const char* base = std::getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }

    std::string path_;
};
