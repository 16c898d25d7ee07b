#pragma once

#include "frame/ParameterEdits.h"

#include <string>
#include <vector>

namespace lib {
class CDDComponents;
}

namespace frame {

/// Writes each edit (as parseEdits() reads them) into the data set `set` as an edit in the DTM's
/// offline view would leave it: the value stands in the data set and nothing is sent. A value is
/// read as valueFromText reads it; a number outside what the variable's type allows is written all
/// the same, since checking such values is what a verification is for. Raises ComError E_INVALIDARG
/// saying why for a name the DD does not know or a text that gives no value.
void applyOfflineEdits(lib::CDDComponents& set, const std::vector<ParameterEdit>& edits,
                       const std::string& language);

} // namespace frame
