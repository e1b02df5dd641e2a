/*
 * Runs this test program again with one argument and blocks until the child has ended. The child's
 * environment is built from this process's own, with the marker set to the given value. The result
 * is the child's exit code, or -1 when it cannot be started or its code cannot be read.
 */
#include <windows.h>

#include <cwchar>
#include <vector>

#include "e2e/E2ePlatform.h"

namespace e2e {

std::wstring WidePath(const std::string& utf8);

namespace {

bool StartsWith(const wchar_t* text, const std::wstring& prefix) {
    return std::wcsncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

int RunThisProgram(const std::string& argument, const std::string& markerVariable,
                   const std::string& markerValue) {
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, sizeof program / sizeof program[0]);
    // A path too long for the buffer is cut and the buffer size returned, so that length counts as
    // a failure too.
    if (length == 0 || length >= sizeof program / sizeof program[0]) return -1;

    // The environment block: every variable but GoogleTest's and the marker, then the marker.
    const std::wstring marker = WidePath(markerVariable) + L"=";
    std::vector<wchar_t> environment;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        // The strings lie end to end, as in A=1, null, B=2, null, null, and an empty one ends the
        // list.
        for (const wchar_t* variable = strings; *variable; variable += std::wcslen(variable) + 1) {
            if (StartsWith(variable, L"GTEST_") || StartsWith(variable, marker)) continue;
            environment.insert(environment.end(), variable, variable + std::wcslen(variable) + 1);
        }
        FreeEnvironmentStringsW(strings);
    }
    std::wstring markerEntry = marker;
    for (char c : markerValue) markerEntry.push_back(static_cast<unsigned char>(c));
    environment.insert(environment.end(), markerEntry.begin(), markerEntry.end());
    // The first null ends the marker's entry, the second the whole block.
    environment.push_back(L'\0');
    environment.push_back(L'\0');

    // CreateProcessW may write into the command line, so it needs a buffer of its own.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" ";
    for (char c : argument) commandLine.push_back(static_cast<unsigned char>(c));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return got ? static_cast<int>(code) : -1;
}

}  // namespace e2e
