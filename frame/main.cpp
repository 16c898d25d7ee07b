#include "Lib/LibraryInfo.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "version";
    if (command == "version") {
        std::cout << "fdtframe " << lib::LibraryInfo::name() << " " << lib::LibraryInfo::version()
                  << "\n";
        return 0;
    }
    std::cerr << "fdtframe: unknown command '" << command << "'\n";
    return 2;
}
