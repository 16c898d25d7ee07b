#pragma once

// Header only: the support library does not link the business-object library; the suites that
// use it do, and depend on the sample DD plug-in.
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/kernel/clsSecureKernel.h"

#include <memory>
#include <string>

namespace testsupport {

/// A data set of the sample DD: a component set of the library's own parts, built by ProgID as
/// the business object builds its offline set (the registry must resolve the sample's ProgIDs,
/// e.g. through a SampleDDRegistry). The caller ends it with PrepareTermination.
inline std::shared_ptr<lib::CDDComponents> makeSampleOfflineSet() {
    auto set = std::make_shared<lib::CDDComponents>();
    set->SetDataModelClass("SamplePT7.DDDataModel");
    set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
    set->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
    set->Initialize(true);
    return set;
}

} // namespace testsupport
