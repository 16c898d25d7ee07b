#pragma once

#include <memory>
#include <string>

namespace platform::fdt {
class IFdtContainer;
}

namespace frame {

class FdtFrame;

/// The container of the instance `systemTag` in `frame`: an IFdtContainer that also offers the
/// frame-side interfaces named in `offered` (FrameInterface bits) and no others, so that asking it
/// for a left-out interface finds none. Every member passes the call on to the frame with the
/// instance's tag; once the frame has gone, each raises ComError E_UNEXPECTED.
std::shared_ptr<platform::fdt::IFdtContainer>
makeFrameContainer(std::weak_ptr<FdtFrame> frame, std::string systemTag, unsigned offered);

} // namespace frame
