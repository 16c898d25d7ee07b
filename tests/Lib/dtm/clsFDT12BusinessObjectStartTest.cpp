// Environment, InitNew and Config of the business object: the two component sets it builds,
// their host variables, the user information and the instance language.
#include "tests/Lib/dtm/BusinessObjectFixture.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "tests/support/UserLocale.h"

#include <gtest/gtest.h>

namespace dtmtest {
namespace {

using platform::com::Variant;

Variant stored(const std::shared_ptr<lib::CDDComponents>& set, const std::string& name) {
    const auto entry = set->DDWorkerDB()->ReadObject(
        platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Variable));
    if (!entry)
        throw std::logic_error("no variable " + name);
    return entry->MakeVariable().Value();
}

class BusinessObjectStartTest : public BusinessObjectTest {
protected:
    std::shared_ptr<lib::CDDComponents> offline() { return provider()->OfflineComponentsObject(); }
    std::shared_ptr<lib::CDDComponents> online() { return provider()->OnlineComponentsObject(); }
    std::shared_ptr<lib::IFdtModelProvider> provider() {
        return std::dynamic_pointer_cast<lib::IFdtModelProvider>(dtm);
    }

    testsupport::ScopedUserLocale locale{testsupport::commaUserLocale()}; // territory DE
    std::shared_ptr<platform::fdt::IDtm> dtm = createDtm();
};

TEST_F(BusinessObjectStartTest, NewInstanceBuildsBothSetsWithTheirHostVariables) {
    ASSERT_TRUE(start(*dtm));
    const struct {
        const char* name;
        Variant offline, online;
    } cases[] = {
        {"__TSY__InterfaceVersion", Variant(1), Variant(1)},
        {"__TSY__PRIVATEDIALOGENABLED", Variant(1), Variant(1)},
        {"__TSY__TSYsingleStorage_RECONNECTRETRYNO", Variant(2), Variant(2)},
        {"__TSY__HostLocale", Variant(0x5E), Variant(0x5E)},
        {"__TSY__DTMOnlineState", Variant(0), Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored(offline(), c.name).toInt32(), c.offline.toInt32());
        if (!c.online.isEmpty()) {
            EXPECT_EQ(stored(online(), c.name).toInt32(), c.online.toInt32());
        }
    }
    for (const auto& [set, role] :
         {std::pair{offline(), lib::kOfflineDataSet}, std::pair{online(), lib::kOnlineDataSet}}) {
        SCOPED_TRACE(role);
        EXPECT_EQ(std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB())->DataSetRole(),
                  role);
        EXPECT_EQ(std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel())->DataSetRole(),
                  role);
        EXPECT_EQ(set->DataModelClass(), "SamplePT7.DDDataModel");
        EXPECT_TRUE(set->HARTComm()->Emulate()) << "no channel yet";
        EXPECT_EQ(
            std::dynamic_pointer_cast<lib::CDDCommWrapper>(set->HARTComm())->FDTModelProvider(),
            provider());
    }
}

TEST_F(BusinessObjectStartTest, UserInformationReachesTheHostVariablesOnlyWhenWritten) {
    frame->settings().user.level = "planningEngineer";
    frame->settings().user.name = "ada";
    frame->settings().user.administrator = true;
    ASSERT_TRUE(start(*dtm));
    EXPECT_EQ(business(dtm)->UserLevel(), 3);
    EXPECT_NE(stored(offline(), "__TSY__FDTUserName").toString(), "ada") << "still pending";

    business(dtm)->WriteUserInformation();
    EXPECT_EQ(stored(offline(), "__TSY__FDTUserLevel").toInt32(), 3);
    EXPECT_EQ(stored(online(), "__TSY__FDTUserLevel").toInt32(), 3);
    EXPECT_EQ(stored(offline(), "__TSY__FDTUserName").toString(), "ada");
    EXPECT_EQ(stored(offline(), "__TSY__FDTAdministrator").toInt32(), 1);
    EXPECT_EQ(stored(offline(), "__TSY__FDTOEMService").toInt32(), 0);
}

TEST_F(BusinessObjectStartTest, UnknownUserLevelLeavesAnObserver) {
    frame->settings().user.level = "Operator"; // the names are exact
    EXPECT_FALSE(start(*dtm));
    // The user levels of the user-information schema are an enumeration: a document with another
    // level is no user information, so the instance stays where InitNew left it.
    EXPECT_EQ(business(dtm)->DtmState(), 4);
    EXPECT_TRUE(business(dtm)->IsObserver());
}

TEST_F(BusinessObjectStartTest, LanguageIsTakenFromTheDDsListAndReachesBothGuiBridges) {
    ASSERT_TRUE(start(*dtm));
    const struct {
        std::int32_t lcid;
        bool accepted;
        const char* code;
    } cases[] = {
        {1031, true, "de"}, {1040, true, "it"}, {2057, false, "en"}, // not in the DD's list
        {1036, true, "fr"}, {1033, true, "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcid);
        EXPECT_EQ(dtm->SetLanguage(c.lcid), c.accepted);
        EXPECT_EQ(offline()->DDGUI()->LanguageID(), c.code);
        EXPECT_EQ(online()->DDGUI()->LanguageID(), c.code);
    }
}

TEST_F(BusinessObjectStartTest, SecondDDClassGivesTheInstanceItsOwnDeviceType) {
    ASSERT_TRUE(start(*dtm, "SamplePT7Alt.DDDataModel"));
    EXPECT_EQ(offline()->DataModelClass(), "SamplePT7Alt.DDDataModel");
    EXPECT_EQ(online()->DataModelClass(), "SamplePT7Alt.DDDataModel");
}

TEST_F(BusinessObjectStartTest, UnregisteredDDClassIsRefusedAndLeavesNoSetBehind) {
    // Only the DD libraries the DTM's key lists may be loaded, whatever the frame names.
    for (const char* deviceType : {"Nowhere.DDDataModel", "", "/tmp/evil.DDDataModel"}) {
        SCOPED_TRACE(deviceType);
        boxes.boxes.clear();
        ASSERT_TRUE(dtm->Environment(kTag, frame->container(kTag)) ||
                    business(dtm)->DtmState() == 2);
        EXPECT_FALSE(dtm->InitNew(frame::deviceTypeDocument(deviceType)));
        EXPECT_EQ(business(dtm)->DtmState(), 2);
        EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 0u);
    }
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().title, "DTM Instanciation Error");
    EXPECT_EQ(boxes.boxes.back().text.rfind("Component Model: Class /tmp/evil.DDDataModel "
                                            "creation failed!\r\n(Error = 429 - ",
                                            0),
              0u)
        << boxes.boxes.back().text;
    // The frame may try again: a registered class now builds the data set from scratch.
    EXPECT_TRUE(dtm->InitNew(frame::deviceTypeDocument("SamplePT7.DDDataModel")));
    EXPECT_EQ(business(dtm)->DtmState(), 4);
}

TEST_F(BusinessObjectStartTest, DDLibraryThatCannotBeLoadedEndsTheHalfBuiltSet) {
    // Registered with the DTM, but no library behind the class.
    platform::registry::ScopedRegistry ghost(platform::registry::Registry::loadFromText(
        testsupport::sampleDDRegistryText() +
            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\Ghost.DDDataModel]"
            "\r\n\"Description\"=\"a DD that is not installed\"\r\n",
        "Ghost.reg"));
    ASSERT_TRUE(dtm->Environment(kTag, frame->container(kTag)));
    EXPECT_FALSE(dtm->InitNew(frame::deviceTypeDocument("Ghost.DDDataModel")));
    EXPECT_EQ(business(dtm)->DtmState(), 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "DTM Instanciation Error");
    EXPECT_EQ(lib::GuiBridgeThreadState::current().size(), 0u) << "the set's parts were ended";
}

} // namespace
} // namespace dtmtest
