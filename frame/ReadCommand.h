#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

class FdtFrame;
struct FrameCommand;

/// `fdtframe read NAME`: reads the DD variable NAME of a freshly started simulated device
/// through the DTM (readVariable).
const FrameCommand& readCommand();

/// Opens the online set of the sample DD in `frame` through `communication`, reads the variable
/// `name` through the kernel and prints "NAME = VALUE UNIT" (the value as the DTM displays it,
/// the unit when the variable has one) on `out`. Answers 0 when the value was read; 1 when no
/// device answered or the read failed; 2 when the DD has no variable of that name. Every failure
/// is reported on `err`. Waits in the thread's dispatcher.
int readVariable(const std::shared_ptr<FdtFrame>& frame,
                 std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                 const std::string& name, std::ostream& out, std::ostream& err);

} // namespace frame
