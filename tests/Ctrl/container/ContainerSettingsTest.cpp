// The container's registry settings: the DTM key first, then the DD library's sub-key (directly
// under the DTM key or one level deeper), then the default.
#include "Ctrl/container/ContainerSettings.h"

#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ctrl::ContainerSettings;

const std::string kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kDtm = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n";
const std::string kSubKey =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\ABC.DDDataModel]\r\n";
const std::string kDeeperSubKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
                                  "Group\\ABC.DDDataModel]\r\n";

TEST(ContainerSettings, ReadFromTheDtmKeyThenTheDDSubKeyThenTheDefault) {
    const struct {
        const char* name;
        std::string reg;
        lib::enumBottomBarStyle style;
        bool connectionMenu;
        bool errorHandler;
        std::string header;
    } cases[] = {
        {"no DTM key", "", lib::bbsBig, true, true, ""},
        {"DTM key wins over the sub-key",
         kDtm + "\"BottomBarStyle\"=dword:00000001\r\n\r\n" + kSubKey +
             "\"BottomBarStyle\"=dword:00000000\r\n\"HeaderControl\"=\"Vendor.Header\"\r\n",
         lib::bbsSmall, true, true, "Vendor.Header"},
        {"sub-key one level deeper",
         kDtm + "\r\n" + kDeeperSubKey + "\"UseErrorHandler\"=dword:00000000\r\n", lib::bbsBig,
         true, false, ""},
        {"a direct sub-key hides a deeper one",
         kDtm + "\r\n" + kSubKey + "\"UseConnectionMenu\"=dword:00000000\r\n\r\n" + kDeeperSubKey +
             "\"UseConnectionMenu\"=dword:00000001\r\n",
         lib::bbsBig, false, true, ""},
        {"stored without a range check; a text that is no number keeps the default",
         kDtm + "\"BottomBarStyle\"=dword:00000007\r\n\"UseConnectionMenu\"=\"yes\"\r\n" +
             "\"UseErrorHandler\"=\"0\"\r\n",
         lib::enumBottomBarStyle(7), true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::registry::ScopedRegistry registry(
            platform::registry::Registry::loadFromText(kHeader + c.reg, "settings.reg"));
        const ContainerSettings settings = ContainerSettings::read("ABC.fms");
        EXPECT_EQ(settings.bottomBarStyle, c.style);
        EXPECT_EQ(settings.useConnectionMenu, c.connectionMenu);
        EXPECT_EQ(settings.useErrorHandler, c.errorHandler);
        EXPECT_EQ(settings.headerControl, c.header);
    }
}

TEST(ContainerSettings, TheDDSubKeyIsNamedAfterTheFileUpToItsFirstDot) {
    EXPECT_EQ(ContainerSettings::ddSubKeyName("ABC.fms"), "ABC.DDDataModel");
    EXPECT_EQ(ContainerSettings::ddSubKeyName("ABC"), "ABC.DDDataModel");
    EXPECT_EQ(ContainerSettings::ddSubKeyName("a.b.dll"), "a.DDDataModel");
}

TEST(ContainerSettings, SubKeyReaderFallsBackToTheKeyThenTheDefault) {
    const platform::registry::ScopedRegistry registry(platform::registry::Registry::loadFromText(
        kHeader + kDtm + "\"A\"=dword:00000001\r\n\"B\"=dword:00000002\r\n\r\n" + kSubKey +
            "\"A\"=dword:00000003\r\n",
        "settings.reg"));
    const std::string dtm = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301";
    const platform::com::Variant none(-1);
    EXPECT_EQ(ContainerSettings::ReadDtmSubKeyValue(dtm, "ABC.DDDataModel", "A", none).toInt32(),
              3);
    EXPECT_EQ(ContainerSettings::ReadDtmSubKeyValue(dtm, "ABC.DDDataModel", "B", none).toInt32(),
              2);
    EXPECT_EQ(ContainerSettings::ReadDtmSubKeyValue(dtm, "Other", "C", none).toInt32(), -1);
    EXPECT_EQ(ContainerSettings::ReadDtmKeyValue(dtm + "\\Missing", "A", none).toInt32(), -1);
}

} // namespace
