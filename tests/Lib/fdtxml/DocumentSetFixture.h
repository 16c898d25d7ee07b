#pragma once

// A component set of doubles for the document builders: the DD's variables and menus come from
// a map kernel, the DD library's information and registry key are fixed.
#include "Lib/database/CDDComponents.h"
#include "frame/FdtFrame.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FixedKernelInformation.h"
#include "tests/support/MapKernel.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/UserLocale.h"
#include "tests/support/VirtualTimeTest.h"

#include <memory>
#include <string>

namespace documenttest {

/// The registry with the DD library's key "TestDD.DDDataModel" holding `values` (lines of .reg
/// text).
inline std::string registryText(const std::string& values) {
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\TestDD.DDDataModel]\n" +
           values;
}

inline const std::string kFullValues = "\"Description\"=\"TPX-700 <HART 7>\"\n"
                                       "\"DeviceDescription\"=\"Pressure Transmitter TPX-700\"\n"
                                       "\"ManufacturerID\"=\"60F3\"\n"
                                       "\"DeviceID\"=\"E3A7\"\n"
                                       "\"Vendor\"=\"Tarvik & Sons\"\n";

/// The set, its kernel, information object and GUI bridge (language "en", traces recorded), on
/// virtual time (today is 2024-03-14) with "." as the user's decimal separator. The business
/// object is a double that the frame stand-in owns as "PT-101": the builders take it as their
/// model provider, and what they tell the frame is in the frame's log.
class DocumentSetTest : public testsupport::VirtualTimeTest {
protected:
    DocumentSetTest() {
        set->SetDDKernelExtension(kernel);
        set->SetKernelInformation(information);
        set->SetDataModelClass("TestDD.DDDataModel");
        set->SetDDDTMGUI(gui);
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    platform::registry::ScopedRegistry registry{
        platform::registry::Registry::loadFromText(registryText(kFullValues))};
    std::shared_ptr<testsupport::MapKernel> kernel = std::make_shared<testsupport::MapKernel>();
    std::shared_ptr<testsupport::FixedKernelInformation> information =
        std::make_shared<testsupport::FixedKernelInformation>();
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        testsupport::addBusinessObjectDouble(*frameSide, "PT-101");
};

} // namespace documenttest
