#include "Lib/dtm/DeferredMessageObject.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/interfaces/IMessageObject.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "frame/FdtFrame.h"
#include "platform/com/ClassRegistry.h"
#include "platform/xml/SchemaCache.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/StubComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kProgId[] = "DeferredMessageTest.Message";

/// The control library's message object as the stand-in sees it.
class FakeMessageObject : public testsupport::RecordingGuiBridge, public lib::IMessageObject {
public:
    std::shared_ptr<platform::hart::IDDDTMGUI> fdtDialog() const override { return provider; }
    void SetFdtDialog(std::shared_ptr<platform::hart::IDDDTMGUI> dialog) override {
        provider = std::move(dialog);
    }
    std::shared_ptr<platform::hart::IDDDTMGUI> provider;
};

/// Registers the fake class for its lifetime, as loading its library would; keeps what it made.
struct LoadedLibrary {
    LoadedLibrary() {
        platform::com::ClassRegistry::instance().registerClass(kProgId, [this] {
            made.push_back(std::make_shared<FakeMessageObject>());
            return platform::com::ObjectPtr(made.back());
        });
    }
    ~LoadedLibrary() { platform::com::ClassRegistry::instance().unregisterClass(kProgId); }
    std::vector<std::shared_ptr<FakeMessageObject>> made;
};

TEST(DeferredMessageObject, TheFirstMessageCreatesTheObjectWithWhatWasSetBefore) {
    lib::DeferredMessageObject deferred(kProgId);
    const auto provider = std::make_shared<testsupport::RecordingGuiBridge>();
    // Nothing of the library is needed yet: the class is not even there to be created.
    deferred.SetFdtDialog(provider);
    deferred.SetLanguageID("de");
    deferred.SetComponentModel(nullptr);
    deferred.HideUserMessage(7);
    deferred.StopCurrentEditing();
    EXPECT_EQ(deferred.SetUILock(), 0);
    EXPECT_FALSE(deferred.IsUILocked());
    EXPECT_EQ(deferred.created(), nullptr);
    EXPECT_EQ(deferred.fdtDialog(), provider);

    LoadedLibrary library;
    std::int32_t displayId = 0;
    EXPECT_EQ(deferred.ShowUserMessage(displayId, 48, "Title", "Prompt", "", 0, nullptr), 0);
    ASSERT_EQ(library.made.size(), 1u);
    auto& object = *library.made.front();
    EXPECT_EQ(object.provider, provider);
    EXPECT_EQ(object.LanguageID(), "de");
    ASSERT_EQ(object.userMessages.size(), 1u);
    EXPECT_EQ(object.userMessages[0].prompt, "Prompt");
    EXPECT_EQ(displayId, 1);

    // From now on every call reaches it; it is made once.
    deferred.HideUserMessage(displayId);
    EXPECT_EQ(object.hiddenMessages, std::vector<std::int32_t>{1});
    EXPECT_EQ(library.made.size(), 1u);
}

TEST(DeferredMessageObject, ALibraryLoadedByOthersMakesTheObjectAtTheNextSetting) {
    LoadedLibrary library;
    lib::DeferredMessageObject deferred(kProgId);
    deferred.SetLanguageID("fr");
    ASSERT_EQ(library.made.size(), 1u);
    EXPECT_EQ(library.made.front()->LanguageID(), "fr");
    EXPECT_EQ(deferred.created(), library.made.front());
}

/// A component set whose GUI bridge gives the language.
class LanguageSet : public testsupport::StubComponents {
public:
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
    std::shared_ptr<testsupport::RecordingGuiBridge> gui =
        std::make_shared<testsupport::RecordingGuiBridge>();
};

TEST(DeferredMessageObject, WithoutItsLibraryEveryMessageIsPutToTheFrame) {
    constexpr char kDamaged[] = "DeferredMessageTest.Damaged";
    // A library the registry names that fails to load, as a damaged one does.
    const testsupport::ScopedClassRegistration damaged(kDamaged, []() -> platform::com::ObjectPtr {
        throw platform::com::ComError(platform::com::kCannotCreateObject, "ClassRegistry",
                                      "cannot load 'libdamaged.so': file too short");
    });
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "damaged" : "not installed");
        platform::xml::SchemaCache::resetForThread();
        const auto frame = frame::FdtFrame::create();
        const auto business = std::make_shared<testsupport::BusinessObjectDouble>();
        business->schemaPath = testsupport::fdtTestSchemaFolder();
        business->Environment("T1", frame->container("T1"));
        const auto provider = std::make_shared<lib::clsFdtDialogProvider>();
        provider->Initialize(business);
        const auto set = std::make_shared<LanguageSet>();
        set->gui->SetLanguageID("en");

        lib::DeferredMessageObject deferred(installed ? kDamaged : "DeferredMessageTest.Missing");
        deferred.SetFdtDialog(provider);
        deferred.SetComponentModel(set);
        std::int32_t displayId = 0;
        frame->scriptDialog({"buttonOk", std::nullopt});
        EXPECT_EQ(deferred.ShowUserMessage(displayId, 32, "Title", "Go on?", "", -1, nullptr),
                  lib::kMessageAnswerOk);
        // Nobody answers the second: the frame's answer, cancel, is the one it gets.
        EXPECT_EQ(deferred.ShowUserMessage(displayId, 48, "Title", "Sure?", "", -1, nullptr),
                  lib::kMessageAnswerCancelled);
        EXPECT_EQ(deferred.ShowUserMessage(displayId, 16, "Title", "Broken", "", -1, nullptr),
                  lib::kMessageAnswerCancelled);
        EXPECT_EQ(deferred.created(), nullptr);
        EXPECT_EQ(frame->log().callsOf("UserDialog").size(), 2u);
        std::vector<std::string> errors;
        for (const auto& call : frame->log().callsOf("OnErrorMessage"))
            errors.push_back(call.arguments.at(1));
        // A library that is there and does not load is named once; one not installed is no
        // fault of its own.
        if (installed)
            EXPECT_EQ(errors, (std::vector<std::string>{
                                  "The DTM's message windows cannot be shown: cannot load "
                                  "'libdamaged.so': file too short. Its messages are put to the "
                                  "frame.",
                                  "Broken"}));
        else
            EXPECT_EQ(errors, std::vector<std::string>{"Broken"});
    }
    platform::xml::SchemaCache::resetForThread();
}

} // namespace
