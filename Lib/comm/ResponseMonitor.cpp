#include "Lib/comm/ResponseMonitor.h"

#include <utility>

namespace lib {

namespace {

std::function<bool()>& windowProbe() {
    static std::function<bool()> probe;
    return probe;
}

} // namespace

bool ResponseMonitor::WindowOpen() {
    const auto& probe = windowProbe();
    return probe && probe();
}

void ResponseMonitor::SetWindowProbe(std::function<bool()> probe) {
    windowProbe() = std::move(probe);
}

} // namespace lib
