#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDObjectRef.h"

#include <optional>
#include <string>
#include <vector>

namespace frame {

class DtmInstance;

/// One change of the data set the user asks for: the variable's DD name and its new value as
/// typed (see valueFromText()).
struct ParameterEdit {
    std::string name;
    std::string value;
};

/// A checked edit: the variable as the DD spells it and its new value.
struct PlannedEdit {
    platform::hart::DDObjectRef reference;
    platform::com::Variant value;
};

/// The edits of "NAME=VALUE" arguments, in order; nullopt, with the offending argument in
/// `bad`, for one that is not of that form.
std::optional<std::vector<ParameterEdit>> parseEdits(const std::vector<std::string>& arguments,
                                                     std::string& bad);

/// Checks every edit against the up/download menu of the open instance `dtm`, before anything
/// is changed. Raises ComError E_INVALIDARG saying why an edit cannot be made (no variable of
/// the menu, one the user cannot set, a value it cannot take), another error when the DTM's
/// data set or menu cannot be reached.
std::vector<PlannedEdit> planEdits(const DtmInstance& dtm, const std::vector<ParameterEdit>& edits);

/// Sets the edits in the instance's data set in order, each marked to be written to the device,
/// as an edit in the DTM's offline view leaves a value. Raises the data set's error.
void applyEdits(const DtmInstance& dtm, const std::vector<PlannedEdit>& edits);

/// Each edited variable as the data set holds it now: "NAME = VALUE UNIT" lines.
std::string editedLines(const DtmInstance& dtm, const std::vector<PlannedEdit>& edits);

} // namespace frame
