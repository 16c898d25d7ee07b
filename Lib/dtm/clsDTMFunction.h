#pragma once

#include <cstdint>
#include <string>

namespace lib {

/// One function of the DTM: a device SDK function as its configuration file defines it, or one
/// open user interface (where only FunctionID and InvokeID are set). A plain record.
struct clsDTMFunction {
    std::int32_t FunctionID = 0;
    /// The SDK's own identifier of the function.
    std::string ID;
    /// Shown text, a multi-language text as the file holds it.
    std::string FuncLabel;
    bool Printable = false;
    bool RequiresOnline = false;
    bool Resizable = false;
    /// The function's user interface is modal: while it is open nothing else may run.
    bool Modal = false;
    std::string InvokeID;
};

} // namespace lib
