#include "frame/ConnectCommand.h"
#include "frame/HartCommand.h"
#include "frame/MonitorCommand.h"
#include "frame/ReadCommand.h"
#include "frame/UploadCommand.h"

#include "Lib/LibraryInfo.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/SystemClock.h"
#include "platform/com/ClassRegistry.h"

#include <iostream>
#include <string>
#include <vector>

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
    if (command == "hart") {
        platform::async::SystemClock clock;
        return frame::runHartCommand(std::vector<std::string>(argv + 2, argv + argc), clock,
                                     std::cout, std::cerr);
    }
    if (command == "connect") {
        platform::async::SystemClock clock;
        return frame::runConnectCommand(std::vector<std::string>(argv + 2, argv + argc), clock,
                                        std::cout, std::cerr);
    }
    if (command == "read") {
        platform::async::SystemClock clock;
        platform::async::Dispatcher dispatcher(clock);
        platform::async::ScopedDispatcher installed(dispatcher);
        return frame::runReadCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                     std::cerr);
    }
    if (command == "upload") {
        platform::async::SystemClock clock;
        platform::async::Dispatcher dispatcher(clock);
        platform::async::ScopedDispatcher installed(dispatcher);
        return frame::runUploadCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                       std::cerr);
    }
    if (command == "monitor") {
        platform::async::SystemClock clock;
        platform::async::Dispatcher dispatcher(clock);
        platform::async::ScopedDispatcher installed(dispatcher);
        return frame::runMonitorCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                        std::cerr);
    }
    std::cerr << "fdtframe: unknown command '" << command << "'\n";
    return 2;
}
