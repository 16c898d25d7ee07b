#pragma once

#include "tests/support/RecordingExternalTracer.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubCommWrapper.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubWorkerDB.h"
#include "tests/support/VirtualTimeTest.h"

#include "Lib/common/DDConstants.h"
#include "Lib/common/interfaces/IGuiCont2.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/jobs/GuiBridgeThreadState.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/KernelInformation.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace guibridgetest {

inline constexpr const char* kTracerProgId = "GuiBridgeTest.RecordingTracer";
inline constexpr const char* kCrLf = "\r\n";

/// A registered control that records what the bridge passes on; `failing` makes the members a
/// test names raise instead.
class Control : public testsupport::RecordingGuiBridge {
public:
    struct Failing {
        bool showObject = false;
        bool lifeSignal = false;
        bool userMessage = false;
        bool hideMessage = false;
        bool componentModel = false;
    } failing;
    std::string receivedLanguage;
    std::vector<bool> componentModels; ///< true for a set, false for nothing, in call order

    void ShowObject(const platform::hart::WorkerDBEntry& object) override {
        raiseIf(failing.showObject);
        RecordingGuiBridge::ShowObject(object);
    }
    void LifeSignal(std::int32_t code, const platform::com::Variant& signalObject) override {
        raiseIf(failing.lifeSignal);
        RecordingGuiBridge::LifeSignal(code, signalObject);
    }
    std::int32_t
    ShowUserMessage(std::int32_t& displayId, std::int32_t icon, const std::string& title,
                    const std::string& prompt, const std::string& help, std::int32_t delay,
                    const std::shared_ptr<platform::hart::DDVariable>& input) override {
        raiseIf(failing.userMessage);
        return RecordingGuiBridge::ShowUserMessage(displayId, icon, title, prompt, help, delay,
                                                   input);
    }
    void HideUserMessage(std::int32_t displayId) override {
        raiseIf(failing.hideMessage);
        RecordingGuiBridge::HideUserMessage(displayId);
    }
    void SetLanguageID(const std::string& language) override {
        receivedLanguage = language;
        RecordingGuiBridge::SetLanguageID(language);
    }
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& model) override {
        raiseIf(failing.componentModel);
        componentModels.push_back(model != nullptr);
        RecordingGuiBridge::SetComponentModel(model);
    }

    static platform::com::ComError controlError() {
        return platform::com::ComError(platform::com::E_FAIL, "TestControl", "control broke");
    }

private:
    static void raiseIf(bool fail) {
        if (fail)
            throw controlError();
    }
};

/// A user-interface container: a control with the container interfaces, reporting a module
/// instance of its own (as the control library's containers do), and the objects its views
/// show and observe as the test sets them.
class Container : public Control, public lib::IGuiContainer, public lib::IGuiCont2 {
public:
    bool lockControls = false;
    int removeAllMenusCount = 0;
    std::vector<platform::hart::DDObjectRef> shows;    ///< reported as refresh data
    std::vector<platform::hart::DDObjectRef> observes; ///< reported as observed data
    int collectCount = 0;                              ///< refresh-data requests

    bool SyncProcessLock() override { return false; }
    void SetSyncProcessLock(bool) override {}
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool) override {
        return nullptr;
    }
    bool LockControls() override { return lockControls; }
    void SetLockControls(bool value) override { lockControls = value; }
    void RemoveAllMenus() override { ++removeAllMenusCount; }
    void SetExternalHelpFile(const std::string&) override {}
    lib::enumBottomBarStyle BottomBarStyle() override { return {}; }
    void SetBottomBarStyle(lib::enumBottomBarStyle) override {}

    std::int32_t ThreadId() override { return 1; }
    std::int32_t hAppInstance() override { return 1; }
    void CollectRefreshData(platform::hart::DDObjectList& data) override {
        ++collectCount;
        for (const auto& ref : shows)
            data.Add(ref);
    }
    void CollectObservedData(platform::hart::DDObjectList& data) override {
        for (const auto& ref : observes)
            data.Add(ref);
    }
};

class TestKernelInformation : public platform::hart::KernelInformation {
public:
    std::string Vendor() override { return "Test"; }
    std::string Name() override { return "SamplePT7"; }
    std::string Description() override { return {}; }
    std::string HelpFile() override { return {}; }
    std::string Version() override { return "1.0.0"; }
    std::string DDFolder() override { return {}; }
    std::string DDFileName() override { return "SamplePT7.dll"; }
    std::string MenuName(std::int32_t) override { return {}; }
    std::string ManufacturerPicture() override { return {}; }
    std::string DevicePicture() override { return {}; }
};

/// A worker database that records the error and availability bookkeeping of the reports.
class RecordingWorkerDB : public testsupport::StubWorkerDB {
public:
    struct ErrorCall {
        std::string name;
        std::int32_t code = 0;
        std::string text;
        bool operator==(const ErrorCall&) const = default;
    };
    std::vector<ErrorCall> errors;
    std::vector<std::string> madeAvailable;

    void SetVariableError(const std::optional<platform::hart::DDObjectRef>& definition,
                          std::int32_t code, const std::string& text) override {
        errors.push_back({definition ? definition->Name() : std::string(), code, text});
    }
    void SetVariableAvailable(const std::optional<platform::hart::DDObjectRef>& definition,
                              bool available) override {
        if (available)
            madeAvailable.push_back(definition ? definition->Name() : std::string());
    }
};

class RecordingComm : public testsupport::StubCommWrapper {
public:
    std::int32_t lastResult = 100;
    std::int32_t LastResult() override { return lastResult; }
    void SetLastResult(std::int32_t result) override { lastResult = result; }
};

class TestComponents : public testsupport::StubComponents {
public:
    std::shared_ptr<RecordingWorkerDB> db = std::make_shared<RecordingWorkerDB>();
    std::shared_ptr<RecordingComm> comm = std::make_shared<RecordingComm>();

    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return std::make_shared<TestKernelInformation>();
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return comm; }
};

/// A bridge that counts the ticks of its refresh timer.
class TickCountingBridge : public lib::CDDDTMGUI {
public:
    int ticks = 0;

protected:
    void m_tmrAsynchronizer_TimerEvent() override { ++ticks; }
};

/// Registry settings a test may change before it makes its bridges.
struct Settings {
    std::optional<int> useErrorHandler;    ///< DD library sub-key; nullopt: no value
    int showDDInformation = 1;             ///< DTM key
    bool enableHostVariableFilter = false; ///< DD library sub-key
    bool filterDDObjectsForGUI = true;     ///< DD library sub-key
};

/// Virtual time, an in-memory registry (DTM key, DD library sub-key, external tracer), a
/// recording external tracer and fresh per-thread bridge state for every test.
class GuiBridgeTest : public testsupport::VirtualTimeTest {
protected:
    GuiBridgeTest() {
        lib::GuiBridgeThreadState::reset();
        platform::com::ClassRegistry::instance().registerClass(kTracerProgId, [this] {
            auto made = std::make_shared<testsupport::RecordingExternalTracer>();
            tracer = made;
            return platform::com::ObjectPtr(made);
        });
        configure(Settings{});
    }
    ~GuiBridgeTest() override {
        lib::GuiBridgeThreadState::reset();
        lib::DDConstants::resetThreadCache();
        platform::com::ClassRegistry::instance().unregisterClass(kTracerProgId);
    }

    void configure(const Settings& settings) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer]\r\n"
                           "\"ClassName\"=\"" +
                           std::string(kTracerProgId) +
                           "\"\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n"
                           "\"ShowDDInformation\"=dword:0000000" +
                           std::to_string(settings.showDDInformation) +
                           "\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301\\"
                           "SamplePT7.DDDataModel]\r\n"
                           "\"EnableHostVariableFilter\"=dword:0000000" +
                           std::to_string(settings.enableHostVariableFilter) +
                           "\r\n"
                           "\"FilterDDObjectsForGUI\"=dword:0000000" +
                           std::to_string(settings.filterDDObjectsForGUI) + "\r\n";
        if (settings.useErrorHandler)
            text += "\"UseErrorHandler\"=dword:0000000" +
                    std::to_string(*settings.useErrorHandler) + "\r\n";
        registry.reset();
        registry.emplace(platform::registry::Registry::loadFromText(text));
        lib::DDConstants::resetThreadCache();
    }

    /// A new bridge in the given language, attached to a new component set.
    std::shared_ptr<TickCountingBridge> attachedBridge(const std::string& language = "en") {
        auto bridge = std::make_shared<TickCountingBridge>();
        bridge->SetLanguageID(language);
        auto set = std::make_shared<TestComponents>();
        sets.push_back(set);
        bridge->SetComponentModel(set);
        return bridge;
    }
    std::shared_ptr<TestComponents> setOf(lib::CDDDTMGUI& bridge) {
        return std::dynamic_pointer_cast<TestComponents>(bridge.ComponentModel());
    }

    /// The texts the tracer received through `member`, in order.
    std::vector<std::string> traced(const std::string& member) const {
        std::vector<std::string> texts;
        if (tracer)
            for (const auto& call : tracer->callsOf(member))
                texts.push_back(call.text);
        return texts;
    }

    std::optional<platform::registry::ScopedRegistry> registry;
    std::shared_ptr<testsupport::RecordingExternalTracer> tracer;
    std::vector<std::shared_ptr<TestComponents>> sets;
};

} // namespace guibridgetest
