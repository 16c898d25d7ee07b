#include "frame/Commands.h"

#include "platform/async/SystemClock.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::async::SystemClock clock;
    return frame::runFdtFrameProcess(std::vector<std::string>(argv + 1, argv + argc), clock);
}
