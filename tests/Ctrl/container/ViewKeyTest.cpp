#include "Ctrl/container/ViewKey.h"

#include "platform/com/ComError.h"
#include "tests/support/ComErrorMatchers.h"

#include <gtest/gtest.h>

namespace {

using ctrl::MakeViewKey;

TEST(ViewKey, MenuAndTheFirstTwoPartsOfTheProgIdWithoutLeadingUnderscores) {
    const struct {
        const char* menu;
        const char* progId;
        const char* key;
    } cases[] = {
        {"device_setup", "TSYHKV_H__301Ctrl.ctrlStdParam",
         "device_setup_TSYHKV_H__301Ctrl_ctrlStdParam"},
        {"", "TSYHKV_H__301Ctrl.ctrlStdParam", "TSYHKV_H__301Ctrl_ctrlStdParam"},
        {"__m", "A.B.C", "m_A_B"},
        {"m", "abc", "m_abc"},
        {"m", "", "m"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.progId);
        EXPECT_EQ(MakeViewKey(c.menu, c.progId, /*errorTrap=*/true), c.key);
    }
}

TEST(ViewKey, WithoutTheErrorTrapAProgIdOfFewerThanTwoPartsFails) {
    EXPECT_EQ(MakeViewKey("m", "A.B", /*errorTrap=*/false), "m_A_B");
    for (const char* progId : {"abc", ""}) {
        SCOPED_TRACE(progId);
        EXPECT_THAT([&] { MakeViewKey("m", progId, /*errorTrap=*/false); },
                    testsupport::throwsComError(platform::com::kSubscriptOutOfRange));
    }
}

} // namespace
