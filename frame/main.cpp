#include "frame/Commands.h"

#include "platform/async/SystemClock.h"

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    platform::async::SystemClock clock;
    return frame::runFdtFrame(std::vector<std::string>(argv + 1, argv + argc), clock, std::cout,
                              std::cerr, nullptr, ::isatty(STDERR_FILENO) == 1, &std::cin,
                              /*standardStreams=*/true);
}
