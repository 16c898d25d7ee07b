#include "Lib/comm/CDDCommEmulCallBack.h"

#include "platform/com/ClassRegistry.h"

namespace lib {

namespace {

const platform::com::ClassRegistration
    kRegistration(std::string(CDDCommEmulCallBack::ProgID),
                  platform::com::factoryOf<CDDCommEmulCallBack>());

} // namespace

void CDDCommEmulCallBack::Finisched(
    const std::shared_ptr<platform::emul::CommunicationData>& CommObject) {
    // The handler may replace itself: it runs from a copy.
    if (const auto handler = m_OnFinished)
        handler(CommObject);
}

} // namespace lib
