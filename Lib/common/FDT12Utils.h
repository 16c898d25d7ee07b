#pragma once

#include <string>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

/// The FDT protocol identifier of the bus the component set's device sits on: the description
/// of the "__TSY__BUSCATEGORY" enumeration entry for the variable's current value, read through
/// the set's kernel. The HART protocol identifier when the variable, its value or its entry
/// cannot be read; never raises.
std::string GetBusCategory(platform::hart::IDDComponents& components);

} // namespace lib
