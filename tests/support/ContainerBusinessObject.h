#pragma once

#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "platform/hart/KernelInformation.h"
#include "tests/support/BusinessObjectDouble.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// The business object as a user-interface container meets it: the container announces each
/// interface it opens and closes through IActiveXCallBack, and reads the DD's information.
/// `refuse` makes it turn every opening down.
class ContainerBusinessObject : public BusinessObjectDouble, public lib::IActiveXCallBack {
public:
    std::shared_ptr<platform::hart::KernelInformation> information;
    /// The container's AXInitialize and AXRelease calls, each as "Member(function id, invoke id)".
    std::vector<std::string> callbacks;
    bool refuse = false;

    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return information;
    }
    bool ActiveXControlInit(std::int32_t) override { return !refuse; }
    bool ActiveXControlRelease(std::int32_t) override { return true; }
    bool AXInitialize(std::int32_t FunctionID, const std::string& InvokeID) override {
        callbacks.push_back(callOf("AXInitialize", FunctionID, InvokeID));
        return !refuse;
    }
    bool AXRelease(std::int32_t FunctionID, const std::string& InvokeID) override {
        callbacks.push_back(callOf("AXRelease", FunctionID, InvokeID));
        return true;
    }

protected:
    static std::string callOf(const char* member, std::int32_t FunctionID,
                              const std::string& InvokeID) {
        return std::string(member) + "(" + std::to_string(FunctionID) + ", " + InvokeID + ")";
    }
};

} // namespace testsupport
