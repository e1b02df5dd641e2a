// filetime: the command-line host of the FileTime plugin.
#include <iostream>

#include "tools/Commands.h"
#include "tools/SystemServices.h"

int main(int argc, char** argv) {
    return filetime_tool::RunFileTime(filetime_tool::Utf8Arguments(argc, argv), std::cout, std::cerr);
}
