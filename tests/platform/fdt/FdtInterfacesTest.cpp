/*
 * Checks that one object can serve both diagnosis interfaces although each has a Compare without
 * parameters. The object is held as IUnknown, and each interface is reached from there by a
 * dynamic cast.
 */
#include "platform/fdt/IDtmDiagnosis.h"
#include "platform/fdt/IDtmOnlineDiagnosis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using platform::fdt::IDtmDiagnosis;
using platform::fdt::IDtmOnlineDiagnosis;

// A DTM offers both diagnosis interfaces; each Compare must reach its own implementation.
class BothDiagnoses : public IDtmDiagnosis, public IDtmOnlineDiagnosis {
public:
    bool Verify() override { return true; }
    bool InitCompare(const std::string&) override { return true; }
    bool Compare() override { return true; }
    bool ReleaseCompare() override { return true; }
    std::string GetDeviceStatus() override { return "<status/>"; }

protected:
    // The online Compare ends up here. Its result is a string and the offline one is a bool, so
    // one class could not override both under the same name.
    std::string OnlineCompare() override { return "<compare/>"; }
};

TEST(FdtInterfaces, EachDiagnosisInterfaceReachesItsOwnCompare) {
    const auto dtm = std::make_shared<BothDiagnoses>();
    // This conversion compiles only while IUnknown is an unambiguous base of the class.
    const std::shared_ptr<platform::com::IUnknown> object = dtm;

    const auto offline = std::dynamic_pointer_cast<IDtmDiagnosis>(object);
    const auto online = std::dynamic_pointer_cast<IDtmOnlineDiagnosis>(object);
    ASSERT_TRUE(offline && online);
    EXPECT_TRUE(offline->Compare());
    EXPECT_EQ(online->Compare(), "<compare/>");
}

} // namespace
