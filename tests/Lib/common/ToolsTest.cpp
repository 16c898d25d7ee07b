#include "Lib/common/Tools.h"

#include "Lib/common/API32Helpers.h"
#include "platform/com/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

using lib::Variant;

TEST(Tools, CreatedByItsProgIdAnswersItsMembers) {
    const auto tools = platform::com::CreateObjectAs<lib::_Tools>("TSYHKV_H__301Lib.Tools");
    ASSERT_TRUE(tools);
    platform::com::Collection<Variant> values;
    values.add(Variant(2.5), "1");
    EXPECT_EQ(tools->FormatDDString("v=%[.1f]{1}", &values), "v=2.5");
    EXPECT_EQ(tools->AccessStandardString(lib::idStrAbort).toString(), lib::LoadResourceText(100));
    EXPECT_EQ(tools->AccessStandardString(lib::idStrOnlineDialog).toString(), "");
    EXPECT_EQ(tools->GetDDErrorCode(1), lib::LoadResourceText(1201));
    EXPECT_EQ(tools->GetDDErrorCode(-2), lib::LoadResourceText(1198));
    EXPECT_EQ(tools->GetDDErrorCode(2147483647), "");
    EXPECT_EQ(tools->LangText("Process Aborted|de|Vorgang abgebrochen", Variant("de")),
              "Vorgang abgebrochen");
    EXPECT_EQ(tools->FilterCtrlChars("a\t\tb"), "a b");
    EXPECT_EQ(tools->StripMenuName("Setup [TSYHKV_H__301Ctrl.ctrlObserve]"), "Setup");
    EXPECT_EQ(tools->StripMenuGuiClass("Setup [TSYHKV_H__301Ctrl.ctrlObserve]", ""),
              "TSYHKV_H__301Ctrl.ctrlObserve");
    EXPECT_EQ(tools->CFormatToDisplayPattern("6.2f"), "##0.00");
    EXPECT_EQ(std::static_pointer_cast<lib::Tools>(tools)->CFormatToVBFormat("6.2f"), "##0.00");
}

} // namespace
