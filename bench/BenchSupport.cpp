/*
 * Gives the benchmarks their files and their failure count. ShapedFile builds a path and its
 * folders, ScratchFile creates the file, and both rest on ScratchFolder, which makes one temporary
 * folder per process. Fail raises the counter that AnyFailure reads at the end.
 */
#include "BenchSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench {
namespace {

class Scratch {
  public:
    Scratch() {
        const char* base = getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so the pattern
        // holds the real path afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/filetime-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in " + pattern);
        path_ = pattern;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::atomic<int> failures{0};

}  // namespace

const std::string& ScratchFolder() {
    static const Scratch scratch;
    return scratch.path();
}

std::string ScratchFile(const std::string& name) {
    const std::string path = ScratchFolder() + "/" + name;
    // An existing file is left as it is; the folder must already exist.
    if (access(path.c_str(), F_OK) != 0) std::ofstream(path) << "FileTime benchmark\n";
    return path;
}

const char* ShapeSuffix(PathShape shape) {
    switch (shape) {
        case PathShape::Short:
            return "";
        case PathShape::LongName:
            return "/name250";
        case PathShape::Deep:
            return "/depth50";
    }
    return "";
}

std::string ShapedFile(const std::string& area, const std::string& stem, PathShape shape) {
    constexpr std::size_t kLongName = 250;
    constexpr int kDepth = 50;
    std::string folder = area + ShapeSuffix(shape);
    if (shape == PathShape::Deep) {
        // The zero keeps each level at four characters, "/l01" to "/l50", so the depth adds 200.
        for (int level = 1; level <= kDepth; ++level)
            folder += (level < 10 ? "/l0" : "/l") + std::to_string(level);
    }
    std::filesystem::create_directories(ScratchFolder() + "/" + folder);
    const std::string extension = ".txt";
    std::string name = stem;
    // Pads the stem with 'n' to 246 characters, which ".txt" brings to 250.
    if (shape == PathShape::LongName) name.resize(kLongName - extension.size(), 'n');
    return ScratchFile(folder + "/" + name + extension);
}

std::u16string WidePath(const std::string& asciiPath) {
    return std::u16string(asciiPath.begin(), asciiPath.end());
}

// Does not leave the benchmark function, so callers return right after it.
void Fail(benchmark::State& state, const std::string& message) {
    ++failures;
    std::fprintf(stderr, "benchmark failure: %s\n", message.c_str());
    state.SkipWithError(message.c_str());
}

bool AnyFailure() {
    return failures.load() != 0;
}

}  // namespace bench
