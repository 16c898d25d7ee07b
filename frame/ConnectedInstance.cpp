#include "frame/ConnectedInstance.h"

#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtm.h"

namespace frame {

std::shared_ptr<platform::fdt::IDtm>
connectInstance(FdtFrame& frame, const std::string& systemTag,
                const std::shared_ptr<platform::fdt::IFdtCommunication>& communication,
                std::chrono::milliseconds wait) {
    auto dtm = frame.createInstance(systemTag);
    std::string problem;
    if (!frame.setCommunication(systemTag, communication))
        problem = "the DTM refused the communication channel";
    else if (!frame.waitFor([&] { return frame.onlineState(systemTag) == true; }, wait))
        problem = "the DTM did not connect to the device";
    if (problem.empty())
        return dtm;
    frame.releaseInstance(systemTag);
    throw platform::com::ComError(platform::com::E_FAIL, "fdtframe", problem);
}

} // namespace frame
