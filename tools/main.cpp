// filetime: the command-line host of the FileTime plugin.
#include <iostream>

#include "Commands.h"
#include "SystemServices.h"

int main(int argc, char** argv) {
    return filetime_tool::RunFileTime(filetime_tool::Utf8Arguments(argc, argv), std::cout, std::cerr);
}
