#include "tests/support/BusinessObjectDouble.h"

#include "frame/FdtFrame.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtContainer.h"

namespace testsupport {

bool BusinessObjectDouble::answer(const std::string& member) {
    dtmCalls.push_back(member);
    return !refuses.contains(member);
}

bool BusinessObjectDouble::Environment(
    const std::string& systemTag,
    const std::shared_ptr<platform::fdt::IFdtContainer>& frameContainer) {
    tag = systemTag;
    container = frameContainer;
    dtmCalls.push_back("Environment " + systemTag);
    return !refuses.contains("Environment");
}

bool BusinessObjectDouble::InitNew(const std::string& deviceTypeDocument) {
    deviceType = deviceTypeDocument;
    return answer("InitNew");
}

bool BusinessObjectDouble::Config(const std::string& userInformationDocument) {
    userInformation = userInformationDocument;
    return answer("Config");
}

bool BusinessObjectDouble::SetCommunication(
    const std::shared_ptr<platform::fdt::IFdtCommunication>& frameCommunication) {
    if (!answer("SetCommunication"))
        return false;
    communication = frameCommunication;
    return true;
}

bool BusinessObjectDouble::PrepareToReleaseCommunication() {
    if (!answer("PrepareToReleaseCommunication"))
        return false;
    if (const auto events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(container))
        events->OnPreparedToReleaseCommunication(tag);
    return true;
}

bool BusinessObjectDouble::ReleaseCommunication() {
    if (!answer("ReleaseCommunication"))
        return false;
    communication.reset();
    return true;
}

bool BusinessObjectDouble::PrepareToDelete() {
    return answer("PrepareToDelete");
}

bool BusinessObjectDouble::PrepareToRelease() {
    if (!answer("PrepareToRelease"))
        return false;
    if (const auto events = std::dynamic_pointer_cast<platform::fdt::IDtmEvents>(container))
        events->OnPreparedToRelease(tag);
    return true;
}

bool BusinessObjectDouble::PrivateDialogEnabled(bool enabled) {
    m_privateDialogs = enabled;
    return answer("PrivateDialogEnabled");
}

bool BusinessObjectDouble::SetLanguage(std::int32_t) {
    return answer("SetLanguage");
}

std::string BusinessObjectDouble::GetFunctions(const std::string&) {
    answer("GetFunctions");
    return {};
}

bool BusinessObjectDouble::InvokeFunctionRequest(const std::string&, const std::string&) {
    return answer("InvokeFunctionRequest");
}

std::shared_ptr<BusinessObjectDouble> addBusinessObjectDouble(frame::FdtFrame& frame,
                                                              const std::string& systemTag) {
    auto business = std::make_shared<BusinessObjectDouble>();
    frame.addInstance(systemTag, business);
    business->Environment(systemTag, frame.container(systemTag));
    return business;
}

} // namespace testsupport
