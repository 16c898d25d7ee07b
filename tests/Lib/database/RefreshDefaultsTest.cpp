#include "Lib/database/RefreshDefaults.h"

#include "Lib/common/CPlinthParams.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

class RefreshDefaultsTest : public testsupport::VirtualTimeTest {};

TEST_F(RefreshDefaultsTest, TheRegistryPicksTheNextTimeTheDDOffers) {
    // The DD offers 0, 5, 10, 20, 30 and 60 s for dynamic values and 0, 120 ... 3600 s for
    // static ones; a fresh data set holds 5 (from the DD's default file) and 0.
    const struct {
        const char* what;
        const char* settings;
        std::int32_t dynamic;
        std::int32_t statics;
    } cases[] = {
        {"the shipped settings", "", 5, 300},
        {"between two offered times",
         "\"DynamicRefreshDefault\"=dword:0000002d\n"
         "\"StaticRefreshDefault\"=dword:00000064\n",
         60, 120},
        {"above every offered time",
         "\"DynamicRefreshDefault\"=dword:0000003d\n"
         "\"StaticRefreshDefault\"=dword:00000e11\n",
         5, 0},
        {"no refresh",
         "\"DynamicRefreshDefault\"=dword:00000000\n"
         "\"StaticRefreshDefault\"=dword:00000000\n",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::SampleDDRegistry registry(
            std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
                        "SamplePT7.DDDataModel]\n") +
            c.settings);
        const auto set = testsupport::makeSampleOfflineSet();
        lib::CPlinthParams params;
        params.Initialize(testsupport::kSampleDDClass);

        lib::applyRefreshDefaults(*set, params);

        const auto time = [&](const char* name) {
            return set->DDKernelExtension()
                ->GetVariable(DDObjectRef(name, DDObjectKind::Variable))
                ->Value()
                .toInt32();
        };
        EXPECT_EQ(time("__TSY__DynAvailTime"), c.dynamic);
        EXPECT_EQ(time("__TSY__StaticAvailTime"), c.statics);
        set->PrepareTermination();
    }
}

} // namespace
