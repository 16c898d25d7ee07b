#include "Ctrl/paramview/ToolsModule.h"

#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/DisplayItemPart.h"
#include "Ctrl/display/DisplayItems.h"
#include "Ctrl/display/DisplayTextItem.h"
#include "Ctrl/display/DisplayValueItem.h"
#include "Ctrl/paramview/EntryTag.h"
#include "Lib/common/_Tools.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "tests/Ctrl/container/CtrlTest.h"
#include "tests/Ctrl/display/DisplayStackTest.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/InMemoryWorkerDB.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ctrl;
using namespace ctrl::ToolsModule;
using platform::hart::DDMenu;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::throwsComError;

using Log = std::vector<std::string>;

/// A control that logs the progress title of every entry it is shown.
class TitleRecorder : public testsupport::RecordingGuiBridge {
public:
    explicit TitleRecorder(Log& log) : m_log(log) {}
    void ShowObject(const WorkerDBEntry& entry) override {
        if (showsBeforeFailing == 0)
            throw ComError(E_UNEXPECTED, "TitleRecorder", "cannot show now");
        if (showsBeforeFailing > 0)
            --showsBeforeFailing;
        m_log.push_back("show " + entry.MakeVariable().Value().toString());
    }
    /// How many entries it shows before every further one fails; -1 for no failure.
    int showsBeforeFailing = -1;

private:
    Log& m_log;
};

/// The component set: a worker database with a stored progress title, and a GUI bridge.
class ProgressSet : public testsupport::StubComponents {
public:
    ProgressSet() {
        database->AddObject(
            testsupport::DDVariableBuilder("__TSY__ProgressTitle", platform::hart::ddvTAscii)
                .value(Variant("Uploading"))
                .entry());
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return database; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return bridge; }

    std::shared_ptr<testsupport::InMemoryWorkerDB> database =
        std::make_shared<testsupport::InMemoryWorkerDB>();
    std::shared_ptr<lib::CDDDTMGUI> bridge = std::make_shared<lib::CDDDTMGUI>();
};

/// A kernel that logs the menu calls it receives, with or without the asynchronous members.
template <class Base> class RecordingKernel : public Base {
public:
    explicit RecordingKernel(Log& log) : m_log(log) {}
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override { return set; }
    std::optional<DDMenu> StartMenu(const DDObjectRef& Def) override {
        m_log.push_back("StartMenu " + Def.Name());
        return DDMenu(Def);
    }
    void ExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) override {
        m_log.push_back("ExecuteMenu " + Menu.Definition().Name() + " " +
                        Obj.ObjectDefinition().Name() + (IsEntered ? " entered" : " left"));
    }
    std::shared_ptr<platform::hart::IDDComponents> set;

protected:
    Log& m_log;
};

class AsyncRecordingKernel : public RecordingKernel<testsupport::StubKernel> {
public:
    using RecordingKernel::RecordingKernel;
    std::optional<DDMenu> AsyncStartMenu(const DDObjectRef& Def) override {
        m_log.push_back("AsyncStartMenu " + Def.Name());
        return DDMenu(Def);
    }
    void AsyncExecuteMenu(const DDMenu& Menu, WorkerDBEntry& Obj, bool IsEntered) override {
        m_log.push_back("AsyncExecuteMenu " + Menu.Definition().Name() + " " +
                        Obj.ObjectDefinition().Name() + (IsEntered ? " entered" : " left"));
    }
};

using SyncRecordingKernel = RecordingKernel<testsupport::StubSyncKernel>;

class ToolsModuleTest : public ctrltest::CtrlTest {
protected:
    ToolsModuleTest() {
        kernel->set = set;
        syncKernel->set = set;
        set->bridge->SetActiveControl(active);
        set->bridge->RegisterCtrl(registered);
    }

    Log log;
    std::shared_ptr<ProgressSet> set = std::make_shared<ProgressSet>();
    std::shared_ptr<AsyncRecordingKernel> kernel = std::make_shared<AsyncRecordingKernel>(log);
    std::shared_ptr<SyncRecordingKernel> syncKernel = std::make_shared<SyncRecordingKernel>(log);
    std::shared_ptr<TitleRecorder> active = std::make_shared<TitleRecorder>(log);
    Log registeredLog;
    std::shared_ptr<TitleRecorder> registered = std::make_shared<TitleRecorder>(registeredLog);
    const DDObjectRef menuRef{"Main", DDObjectKind::Menu};
    WorkerDBEntry tag = testsupport::DDVariableBuilder("Tag", platform::hart::ddvTAscii).entry();
};

TEST_F(ToolsModuleTest, KeysNameTheObjectAndFourDigitNumbers) {
    EXPECT_EQ(MakeItemKey("PV", 3), "PV^I0003");
    EXPECT_EQ(MakeEditItemKey("PV", 3), "PV^I0003^EditItem");
    EXPECT_EQ(MakeDisplayItemKey("PV", 3), "PV^I0003^DisplayItem");
    EXPECT_EQ(MakeWaoKey("PV", 3, 12), "PV^I0003^WAO0012");
    EXPECT_EQ(MakeItemKey("PV", 12345), "PV^I12345");
    EXPECT_EQ(MakeItemKey("PV", -7), "PV^I-0007");
}

TEST_F(ToolsModuleTest, TimeScalesOfTheFourQualifiers) {
    const struct {
        std::int32_t qualifier;
        const char* unit;
        double counts; // per unit
    } cases[] = {{0, "", 1}, {1, "s", 32000}, {2, "min", 1920000}, {3, "h", 115200000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qualifier);
        EXPECT_EQ(TimeScaleUnit(c.qualifier), c.unit);
        EXPECT_DOUBLE_EQ(TimeScaleFactor(c.qualifier) * c.counts, 1.0);
    }
    for (const std::int32_t wrong : {4, -1}) {
        SCOPED_TRACE(wrong);
        EXPECT_THAT([&] { TimeScaleFactor(wrong); }, throwsComError(-2));
        try {
            TimeScaleUnit(wrong);
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), -2);
            EXPECT_EQ(error.source(), "");
            EXPECT_EQ(error.description(), "Undefined enumTimeScaleQualificationType");
        }
    }
}

TEST_F(ToolsModuleTest, AmpersandsAreDoubled) {
    EXPECT_EQ(DoubleAmpersands("A&B&&C"), "A&&B&&&&C");
    EXPECT_EQ(DoubleAmpersands("plain"), "plain");
}

TEST_F(ToolsModuleTest, LanguageTextsWithAndWithoutTheDefaultLanguage) {
    const char* text = "Unit|de|Einheit|fr|Unite";
    EXPECT_EQ(GetLangText(text, "|de"), "Einheit");
    EXPECT_EQ(GetLangText(text, "de"), "Einheit");
    // No default language either: the text library's pick for an empty code.
    EXPECT_EQ(GetLangText(text, ""), ThreadTools()->LangText(text, Variant("")));
    PlinthCtlCompat::SetDefaultLanguage("|fr");
    EXPECT_EQ(GetLangText(text, ""), "Unite");
    EXPECT_EQ(GetLangText(text, "de"), "Einheit");
}

TEST_F(ToolsModuleTest, OnlineStartShowsStartThenTheStoredTitleAndReadsNothing) {
    const auto menu = StartMenuWithProgress(kernel, menuRef, /*showProgress=*/true);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Definition().Name(), "Main");
    EXPECT_THAT(log, ElementsAre("show Start ...", "AsyncStartMenu Main", "show Uploading"));
    EXPECT_THAT(registeredLog, IsEmpty());
    // The title was written into a copy: the stored one stays.
    EXPECT_EQ(set->database->ReadObject({"__TSY__ProgressTitle", DDObjectKind::Variable})
                  ->MakeVariable()
                  .Value(),
              Variant("Uploading"));
}

TEST_F(ToolsModuleTest, OfflineAndSynchronousKernelsStartWithStartMenu) {
    StartMenuWithProgress(kernel, menuRef, /*showProgress=*/false);
    EXPECT_THAT(log, ElementsAre("StartMenu Main"));
    log.clear();
    StartMenuWithProgress(syncKernel, menuRef, /*showProgress=*/true);
    EXPECT_THAT(log, ElementsAre("show Start ...", "StartMenu Main", "show Uploading"));
}

TEST_F(ToolsModuleTest, StartFallsBackToTheBridgeAfterwardsButNeverBefore) {
    set->bridge->SetActiveControl(nullptr);
    StartMenuWithProgress(kernel, menuRef, true);
    EXPECT_THAT(log, ElementsAre("AsyncStartMenu Main"));
    EXPECT_THAT(registeredLog, ElementsAre("show Uploading"));

    // An active control that fails: the start goes on, the bridge shows the title after it.
    log.clear();
    registeredLog.clear();
    set->bridge->SetActiveControl(active);
    active->showsBeforeFailing = 0;
    StartMenuWithProgress(kernel, menuRef, true);
    EXPECT_THAT(log, ElementsAre("AsyncStartMenu Main"));
    EXPECT_THAT(registeredLog, ElementsAre("show Uploading"));
}

TEST_F(ToolsModuleTest, StartWithoutComponentSetStartsAndThenReportsIt) {
    kernel->set = nullptr;
    EXPECT_THAT([&] { StartMenuWithProgress(kernel, menuRef, true); },
                throwsComError(platform::com::E_POINTER));
    EXPECT_THAT(log, ElementsAre("AsyncStartMenu Main"));
}

TEST_F(ToolsModuleTest, ExecutionShowsItsTitleAndHasNoFallBackToTheBridge) {
    const DDMenu menu(menuRef);
    ExecuteMenuWithProgress(kernel, menu, tag, /*entered=*/true, /*showProgress=*/true);
    EXPECT_THAT(log, ElementsAre("show Execute|de|Bearbeitung ...",
                                 "AsyncExecuteMenu Main Tag entered", "show Uploading"));

    log.clear();
    set->bridge->SetActiveControl(nullptr);
    ExecuteMenuWithProgress(syncKernel, menu, tag, false, true);
    EXPECT_THAT(log, ElementsAre("ExecuteMenu Main Tag left"));
    EXPECT_THAT(registeredLog, IsEmpty());

    log.clear();
    ExecuteMenuWithProgress(kernel, menu, tag, false, /*showProgress=*/false);
    EXPECT_THAT(log, ElementsAre("ExecuteMenu Main Tag left"));
}

TEST_F(ToolsModuleTest, ExecutionReportsAFailedTitleAndDoesNotRun) {
    kernel->set = nullptr;
    EXPECT_THAT([&] { ExecuteMenuWithProgress(kernel, DDMenu(menuRef), tag, true, true); },
                throwsComError(platform::com::E_POINTER));
    EXPECT_THAT(log, IsEmpty());

    // A failing active control at the end is not the caller's business: the bridge shows it.
    kernel->set = set;
    active->showsBeforeFailing = 1;
    ExecuteMenuWithProgress(kernel, DDMenu(menuRef), tag, true, true);
    EXPECT_THAT(
        log, ElementsAre("show Execute|de|Bearbeitung ...", "AsyncExecuteMenu Main Tag entered"));
    EXPECT_THAT(registeredLog, ElementsAre("show Uploading"));

    // At the start it is: the menu is not executed.
    log.clear();
    active->showsBeforeFailing = 0;
    EXPECT_THAT([&] { ExecuteMenuWithProgress(kernel, DDMenu(menuRef), tag, true, true); },
                throwsComError(E_UNEXPECTED));
    EXPECT_THAT(log, IsEmpty());
}

class FocusFirstValidItemTest : public ctrltest::DisplayStackTest {
protected:
    DisplayItem& addVariable(const char* key, bool valid) {
        DisplayItem& item = page.Items().AddParameterItem(key, 4);
        item.SetTag(EntryTag::wrap(testsupport::DDVariableBuilder(key).valid(valid).entry()));
        return item;
    }
    DisplayItem& addMethod(const char* key, bool valid) {
        platform::hart::DDMethod method(DDObjectRef(key, DDObjectKind::Method));
        method.SetValid(valid);
        DisplayItem& item = page.Items().AddActionItem(key, 1);
        item.SetTag(EntryTag::wrap(WorkerDBEntry(method)));
        return item;
    }

    DisplayContainer& page = *stack->AddPage("Main", "Device", 0);
};

TEST_F(FocusFirstValidItemTest, TheFirstItemThatMayTakeTheFocusGetsIt) {
    DisplayItem& untagged = page.Items().AddActionItem("Loose^I0001", 0);
    addVariable("Invalid^I0002", false);
    addMethod("Stale^I0003", false);
    page.Items()
        .AddActionItem("Setup^I0004", 0)
        .SetTag(EntryTag::wrap(WorkerDBEntry(DDMenu(DDObjectRef("Setup", DDObjectKind::Menu)))));
    addVariable("Valid^I0005", true);
    page.Layout(true, 1, true, 0);
    settle();
    untagged.SetFocus();

    FocusFirstValidItem(page);
    EXPECT_EQ(page.GetActiveItem(true), 4);
}

TEST_F(FocusFirstValidItemTest, WithoutAnyTheFocusStaysWhereItWas) {
    DisplayItem& untagged = page.Items().AddActionItem("Loose^I0001", 0);
    addVariable("Invalid^I0002", false);
    addMethod("Stale^I0003", false);
    addMethod("Run^I0004", true).SetTag(Variant("not an entry"));
    page.Layout(true, 1, true, 0);
    settle();
    untagged.SetFocus();

    FocusFirstValidItem(page);
    EXPECT_EQ(page.GetActiveItem(true), 1);
}

} // namespace
