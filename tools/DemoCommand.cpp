// filetime demo: the plugin at work on a scratch folder, step by step, each step shown as the command that
// does the same.
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <system_error>

#include "tools/Commands.h"
#include "tools/ToolError.h"

namespace filetime_tool {
namespace {

namespace fs = std::filesystem;

fs::path MakeScratchFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) throw ToolError(kExitFailed, "no folder for temporary files: " + error.message());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "filetime-demo-" << std::hex << (random() & 0xFFFFFFu);
        const fs::path folder = base / name.str();
        if (fs::create_directory(folder, error)) return folder;
        if (error)
            throw ToolError(kExitFailed,
                            "cannot make a scratch folder in " + base.u8string() + ": " + error.message());
    }
    throw ToolError(kExitFailed, "cannot find a free name for a scratch folder in " + base.u8string());
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) throw ToolError(kExitFailed, "cannot write " + path.u8string());
}

std::string ContentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string Quoted(const std::string& text) {
    return text.find_first_of(" \"'\\$") == std::string::npos ? text : "\"" + text + "\"";
}

class Demo {
  public:
    Demo(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // Shows the command, runs it; true when it succeeded (it returned the status 0).
    bool step(const std::string& command, const std::function<int()>& run) {
        out_ << "\n$ filetime " << command << '\n';
        try {
            const int status = run();
            if (status != kExitSuccess) {
                out_ << "(exit status " << status << ")\n";
                return false;
            }
            return true;
        } catch (const ToolError& error) {
            out_.flush();
            err_ << "filetime: " << error.what() << '\n';
            err_.flush();
            out_ << "(exit status " << error.status() << ")\n";
            return false;
        }
    }
    void say(const std::string& line) { out_ << line << '\n'; }
    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

  private:
    std::ostream& out_;
    std::ostream& err_;
};

SetRequest OneTime(const std::string& path, TimeKind kind, const CalendarFields& value, bool utc,
                   bool dateTime) {
    SetRequest request;
    request.operands = {path};
    request.times = {TimeToSet{kind, value, utc}};
    request.dateTime = dateTime;
    return request;
}

}  // namespace

int RunDemo(PluginSession& session, bool keep, std::ostream& out, std::ostream& err) {
    const fs::path folder = MakeScratchFolder();
    const fs::path firstPath = folder / "first.txt";
    const fs::path secondPath = folder / "second.txt";
    const std::string first = firstPath.u8string();
    const std::string second = secondPath.u8string();
    bool allWell = true;
    Demo demo(out, err);
    try {
        WriteFile(firstPath, "first\n");
        WriteFile(secondPath, "second\n");
        demo.say("FileTime loaded from " + session.libraryPath() + "; scratch folder " + folder.u8string());

        allWell &= demo.step("members", [&] {
            RunMembers(session, false, demo.out());
            return kExitSuccess;
        });
        allWell &= demo.step("get " + Quoted(first), [&] {
            return RunGet(session, GetRequest{{first}, false, false, false}, demo.out(), demo.err());
        });

        const CalendarFields march{2021, 3, 4, 5, 6, 7};
        allWell &= demo.step("set " + Quoted(first) + " --modified \"2021-03-04 05:06:07\" --utc", [&] {
            return RunSet(session, OneTime(first, TimeKind::Modified, march, true, false), demo.out(),
                          demo.err());
        });
        const CalendarFields january{2022, 1, 2, 3, 4, 5};
        allWell &= demo.step("set " + Quoted(first) + " --accessed \"2022-01-02 03:04:05\" --datetime", [&] {
            return RunSet(session, OneTime(first, TimeKind::Accessed, january, false, true), demo.out(),
                          demo.err());
        });
        allWell &= demo.step("get " + Quoted(first) + " --utc --datetime", [&] {
            return RunGet(session, GetRequest{{first}, true, true, false}, demo.out(), demo.err());
        });
        // Where the platform cannot keep a creation time, the command says so and fails; the demo goes on.
        const bool created =
            demo.step("set " + Quoted(first) + " --created \"2020-01-01 00:00:00\" --utc", [&] {
                return RunSet(
                    session,
                    OneTime(first, TimeKind::Created, CalendarFields{2020, 1, 1, 0, 0, 0}, true, false),
                    demo.out(), demo.err());
            });
        if (!created) demo.say("(a refusal, as expected where the creation time cannot be set)");

        const std::string exchange = "exchange " + Quoted(first) + " " + Quoted(second);
        allWell &= demo.step(exchange, [&] {
            RunExchange(session, first, second, demo.out());
            return kExitSuccess;
        });
        demo.say("first.txt now holds \"" + ContentOf(firstPath) + "\", second.txt holds \"" +
                 ContentOf(secondPath) + "\"");
        allWell &= ContentOf(firstPath) == "second" && ContentOf(secondPath) == "first";
        allWell &= demo.step(exchange, [&] {
            RunExchange(session, first, second, demo.out());
            return kExitSuccess;
        });
        demo.say("first.txt now holds \"" + ContentOf(firstPath) + "\", second.txt holds \"" +
                 ContentOf(secondPath) + "\"");
        allWell &= ContentOf(firstPath) == "first" && ContentOf(secondPath) == "second";
        allWell &= demo.step("get " + Quoted(first) + " --utc --json", [&] {
            return RunGet(session, GetRequest{{first}, true, false, true}, demo.out(), demo.err());
        });
    } catch (...) {
        if (!keep) fs::remove_all(folder);
        throw;
    }
    std::error_code error;
    if (keep) {
        demo.say("\nThe scratch folder stays: " + folder.u8string());
    } else {
        fs::remove_all(folder, error);
    }
    demo.say(allWell ? "\nDemo done." : "\nDemo done, with failures (see above).");
    return allWell ? kExitSuccess : kExitFailed;
}

}  // namespace filetime_tool
