#include "Lib/LibraryInfo.h"
#include "platform/com/ClassRegistry.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "version";
    if (command == "version") {
        std::cout << "fdtframe " << lib::LibraryInfo::name() << " " << lib::LibraryInfo::version()
                  << "\n";
        // What this build can create by ProgID, so a user can see which classes a library offers.
        for (const auto& progId : platform::com::registeredProgIds())
            std::cout << progId << "\n";
        return 0;
    }
    std::cerr << "fdtframe: unknown command '" << command << "'\n";
    return 2;
}
