/*
 * Pins the numeric values of the shared enums and the behaviour of the interfaces that the
 * business object implements. The enum tests compare enumerators with literal numbers, because
 * those numbers are used outside the code that names them. The interface tests use two small
 * classes: one leaves some members to the interfaces and has their errors caught by `errorOf`, the
 * other counts the calls that reach an override shared by two bases. Both are called through
 * references to their interfaces, the way a caller that knows just one interface would.
 */
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IActiveXCallBack.h"
#include "Lib/common/interfaces/IComponentProvider.h"
#include "Lib/common/interfaces/IFdtModelProvider.h"
#include "platform/com/ComError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using platform::com::ComError;

// Turns the outcome of a call into a value that can be compared: the ComError it threw, or one
// numbered S_OK when it returned normally. A member that unexpectedly succeeds thus shows up as a
// wrong number. An exception of another type passes through and fails the test.
ComError errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComError& e) {
        return e;
    }
    return ComError(platform::com::S_OK);
}

// The three basic actions are separate bits, so a combination can be taken apart again with a
// mask: gatUD is 3, gatUW 5, gatDW 6 and gatUDW 7.
TEST(HartEnums, CombinedActionsAreTheSumsOfTheirParts) {
    EXPECT_EQ(lib::gatUpload, 1);
    EXPECT_EQ(lib::gatDownload, 2);
    EXPECT_EQ(lib::gatWriteIncremental, 4);
    EXPECT_EQ(lib::gatUD, lib::gatUpload | lib::gatDownload);
    EXPECT_EQ(lib::gatUW, lib::gatUpload | lib::gatWriteIncremental);
    EXPECT_EQ(lib::gatDW, lib::gatDownload | lib::gatWriteIncremental);
    EXPECT_EQ(lib::gatUDW, lib::gatUpload | lib::gatDownload | lib::gatWriteIncremental);
}

TEST(HartEnums, OnlyActionsWithIncrementalWriteAreSynchronous) {
    const struct {
        lib::enumGuiActions action;
        bool synchronous;
    } cases[] = {{lib::gatUpload, false},
                 {lib::gatUD, false},
                 {lib::gatUW, true},
                 {lib::gatDW, true},
                 {lib::gatUDW, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Being synchronous is read from the bit of value 4 alone: gatUW is 5, and 5 & 4 is 4,
        // while gatUD is 3, and 3 & 4 is 0.
        EXPECT_EQ((c.action & lib::gatWriteIncremental) != 0, c.synchronous);
    }
}

TEST(HartEnums, ValuesNameStoredTexts) {
    // The values are ids in the string table and the bar style is stored with a container, so a
    // shifted group would show wrong texts everywhere.
    EXPECT_EQ(lib::bbsNone, 0);
    EXPECT_EQ(lib::bbsSmall, 1);
    EXPECT_EQ(lib::bbsBig, 2);
    // A sample of ids spread over the number ranges. If an enumerator slipped in ahead of
    // idErrSynchronizationFailed and moved it to 1053, its row would report the shift.
    const struct {
        lib::enumDDResourceIDs id;
        int value;
    } cases[] = {
        {lib::idStrAbort, 100},
        {lib::idErrVarNameNotDefined, 1000},
        {lib::idErrMethodNotInList, 1013},
        {lib::idErrNoConnection, 1051},
        {lib::idErrSynchronizationFailed, 1052},
        {lib::idTitleSyntaxError, 11001},
        {lib::idTitleInputMessage, 11006},
        {lib::idCommStatusEntry, 1100},
        {lib::idBufferOverflow, 1101},
        {lib::idLongitudinalParityError, 1103},
        {lib::idMessageTimeOutError, 1107},
        {lib::idDeviceStatusEntry, 1154},
        {lib::idDeviceMalfunction, 1162},
        {lib::idDDErrorCodes, 1200},
        {lib::idChanged, 1300},
        {lib::idInitialValue, 1305},
        {lib::idErrorUnknown, 1350},
        {lib::idSHelp, 1365},
        {lib::idTResponsCode, 1400},
        {lib::idResponsCode, 1401},
        {lib::idMenuCommunication, 1500},
        {lib::idMenuConfiguration, 1515},
        {lib::idVarRefreshTime, 1601},
        {lib::idButtonHelpHelp, 1614},
        {lib::idResponseCodeEntry, 1700},
        {lib::idVarProgressValue, 1800},
        {lib::idVarLastCommErrorTitle, 1811},
        {lib::idErrCommunicationAborted, 1817},
        {lib::idStrOnlineDialog, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The cast makes the comparison one of plain integers, and the trace above names the
        // expected number of the row that failed.
        EXPECT_EQ(static_cast<int>(c.id), c.value);
    }
}

// The business object implements both provider interfaces; it supports only the members the
// callers use and leaves the rest to the interfaces' E_NOTIMPL answers.
class BusinessObjectShape : public lib::IActiveXCallBack, public lib::IComponentProvider {
public:
    bool ActiveXControlInit(std::int32_t) override { return true; }
    bool ActiveXControlRelease(std::int32_t) override { return true; }
    bool AXInitialize(std::int32_t, const std::string&) override { return true; }
    bool AXRelease(std::int32_t, const std::string&) override { return true; }
    // Null is enough here, since no test asks this class for the object.
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        return nullptr;
    }
};

TEST(SharedInterfaces, UnsupportedMembersAnswerNotImplemented) {
    BusinessObjectShape object;
    lib::IActiveXCallBack& callBack = object;
    lib::IComponentProvider& provider = object;
    // These are the members that BusinessObjectShape does not override, so the calls land in the
    // interfaces' own bodies. Overriding one of them in the class would take its row out of the
    // test's reach.
    const struct {
        const char* member;
        std::function<void()> call;
    } cases[] = {
        {"ActiveXControlOpened", [&] { callBack.ActiveXControlOpened("inv1"); }},
        {"ActiveXControlClosed", [&] { callBack.ActiveXControlClosed("inv1"); }},
        {"ComponentsObject", [&] { provider.ComponentsObject(); }},
        {"CheckForSynchronizedData", [&] { provider.CheckForSynchronizedData(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const ComError error = errorOf(c.call);
        EXPECT_EQ(error.number(), platform::com::E_NOTIMPL);
        // The description has to contain the member's name, so that an error met far from the call
        // still tells which member is unsupported. It also keeps the answer of one member from
        // passing for that of another.
        EXPECT_NE(error.description().find(c.member), std::string::npos);
    }
}

// One object behind both interfaces that name the DD library's information object.
class InformationCounter : public lib::IFdtModelProvider, public lib::IComponentProvider {
public:
    // Counts the calls that arrive at the one InformationObject override below.
    int calls = 0;
    std::string systemTag() override { return {}; }
    std::shared_ptr<platform::fdt::IFdtContainer> ParentContainer() override { return nullptr; }
    std::shared_ptr<platform::fdt::IFdtCommunication> ParentComm() override { return nullptr; }
    std::string SchemaPath() override { return {}; }
    bool PrivateDialogsEnabled() override { return false; }
    std::string LocalVersion() override { return {}; }
    std::shared_ptr<lib::CDDComponents> OnlineComponentsObject() override { return nullptr; }
    std::shared_ptr<lib::CDDComponents> OfflineComponentsObject() override { return nullptr; }
    // Both bases declare this member with the same signature, so this single override takes the
    // calls made through either of them.
    std::shared_ptr<platform::hart::KernelInformation> InformationObject() override {
        ++calls;
        return nullptr;
    }
    platform::com::ObjectPtr SdkManager() override { return nullptr; }
};

TEST(SharedInterfaces, OneInformationObjectServesBothProviders) {
    InformationCounter object;
    // The casts choose the base whose declaration is called. Calling the member on `object` itself
    // would not show that both bases lead to the same override; a count of 2 does, with one call
    // from each side.
    static_cast<lib::IFdtModelProvider&>(object).InformationObject();
    static_cast<lib::IComponentProvider&>(object).InformationObject();
    EXPECT_EQ(object.calls, 2);
}

} // namespace
