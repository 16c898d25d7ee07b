#include "Lib/dtm/DeferredMessageObject.h"

#include "Lib/common/interfaces/IMessageObject.h"
#include "platform/com/ClassRegistry.h"
#include "tests/support/RecordingGuiBridge.h"

#include <gtest/gtest.h>

#include <memory>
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

TEST(DeferredMessageObject, AClassThatCannotBeCreatedReachesTheCaller) {
    lib::DeferredMessageObject deferred("DeferredMessageTest.Missing");
    std::int32_t displayId = 0;
    EXPECT_THROW(deferred.ShowUserMessage(displayId, 48, "Title", "Prompt", "", 0, nullptr),
                 platform::com::ComError);
    EXPECT_EQ(deferred.created(), nullptr);
}

} // namespace
