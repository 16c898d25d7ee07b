#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::fdt {
class IFdtCommunication;
}

namespace frame {

/// `fdtframe read NAME`: reads the DD variable NAME of the sample device through the DTM, that
/// is through an online component set (OnlineSession) whose command channel reaches a freshly
/// started simulated device over the frame host's HART channel. `arguments` are those after
/// "read". Waits in the thread's dispatcher (Dispatcher::current()), whose clock also runs the
/// simulated device. Answers the exit code as readVariable does.
int runReadCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

/// Opens the online set of the sample DD through `communication`, reads the variable `name`
/// through the kernel and prints "NAME = VALUE UNIT" (the value as the DTM displays it, the
/// unit when the variable has one) on `out`. Answers 0 when the value was read; 1 when no
/// device answered or the read failed; 2 when the DD has no variable of that name. Every
/// failure is reported on `err`.
int readVariable(std::shared_ptr<platform::fdt::IFdtCommunication> communication,
                 const std::string& name, std::ostream& out, std::ostream& err);

} // namespace frame
