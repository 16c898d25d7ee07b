/*
 * Maps the first word of a device description to the FDT spelling of its classification through a
 * linear search of a fixed list.
 */
#include "Lib/fdtxml/DeviceClassification.h"

#include "platform/com/CaseFold.h"

namespace lib {

namespace {

// Also the last list entry, so a description starting with this word matches like the others.
constexpr std::string_view kNoClassification = "dtmSpecific";

constexpr std::string_view kClassifications[] = {
    "flow",           "level",        "pressure",      "temperature",
    "valve",          "positioner",   "actuator",      "nc_rc",
    "encoder",        "speedDrive",   "hmi",           "analogInput",
    "analogOutput",   "digitalInput", "digitalOutput", "electrochemicalAnalyser",
    kNoClassification};

} // namespace

std::string DeviceClassification(std::string_view description) {
    const auto start = description.find_first_not_of(' ');
    // Text that is empty or holds only spaces has no first word.
    if (start == std::string_view::npos)
        return std::string(kNoClassification);
    const auto rest = description.substr(start);
    // Without a later space, find gives npos and the whole rest is the word; "Valve, large" yields
    // "Valve," and matches nothing.
    const auto firstWord = rest.substr(0, rest.find(' '));
    for (const auto word : kClassifications)
        if (platform::com::equalsIgnoringCase(firstWord, word))
            return std::string(word);
    return std::string(kNoClassification);
}

} // namespace lib
