/*
 * Starts this test program again with one argument and a changed environment, then waits for it to
 * end. A child that exits with 3 makes the call return 3. A failed start or an end by signal gives
 * -1.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "e2e/E2ePlatform.h"

extern char** environ;

namespace e2e {

int RunThisProgram(const std::string& argument, const std::string& markerVariable,
                   const std::string& markerValue) {
    char program[4096];
    // readlink writes no terminating null, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return -1;
    program[length] = '\0';

    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "GTEST_", 6) != 0 &&
            std::strncmp(*variable, markerVariable.c_str(), markerVariable.size()) != 0)
            variables.emplace_back(*variable);
    }
    variables.push_back(markerVariable + "=" + markerValue);
    std::vector<char*> environment;
    // The pointers lead into the strings of variables, which must not change or grow from here
    // until the spawn.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    std::string argument0 = program;
    std::string argument1 = argument;
    char* arguments[] = {argument0.data(), argument1.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace e2e
