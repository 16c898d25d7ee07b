#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::com {
class PropertyBag;
}

namespace frame {

/// Checks that `bag`, read from an instance file, holds only what the DTM saves of an instance,
/// whole: its known keys, every counted item with its name, type and data, each stored variable
/// with both its value and its attributes, and the few values the frame knows the bounds of (the
/// data-set state, the polling address, the tag). The DTM itself passes over a stored variable
/// its DD does not have and drops it at the next save, so a name damaged in the file would lose
/// the value without a word; the frame refuses such a file before the DTM sees it.
///
/// `lines` holds the line of each of the bag's entries, in the order of its names()
/// (PropertyBag::fromText); `origin` names the file. A bag of a layout newer than the DTM's is
/// left to the DTM, which names the version it does not know. Raises ComError E_FAIL
/// "ORIGIN, line N: REASON" for the first fault found.
void checkInstanceContent(const platform::com::PropertyBag& bag,
                          const std::vector<std::size_t>& lines, const std::string& origin);

} // namespace frame
