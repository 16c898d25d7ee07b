/*
 * Checks which registry a lookup answers from. A scoped registry replaces the one of the process
 * until it is destroyed, and passing null makes the next lookup load the configured folder. The
 * folder comes from an environment variable, or else lies beside the platform library. Tests that
 * set the variable do so through a guard that restores it.
 */
#include "platform/registry/RegistryAccess.h"

#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using platform::registry::Registry;
using platform::registry::RegistryAccess;
using platform::registry::ScopedRegistry;

namespace {

std::shared_ptr<const Registry> registryWithKey(const std::string& name) {
    // Creates the key without values, which is enough because the tests ask whether a key exists.
    return Registry::loadFromText(
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + name + "]\n");
}

bool hasKey(const std::string& name) {
    // Makes a new access for each call, so the answer comes from the registry in force at that
    // moment.
    return RegistryAccess().KeyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\" + name) != nullptr;
}

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv, since the pointer from getenv may no longer be
        // valid afterwards.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), /*overwrite=*/1);
    }
    ~ScopedEnvironment() {
        // A variable that was not set before is removed again instead of being left empty; the
        // optional keeps these two cases apart.
        if (m_old)
            setenv(m_name, m_old->c_str(), /*overwrite=*/1);
        else
            unsetenv(m_name);
    }

private:
    // Keeps the pointer, not a copy of the text, so the name has to outlive the guard. String
    // literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(RegistryAccess, ScopedRegistryReplacesTheProcessRegistryAndRestoresIt) {
    const ScopedRegistry outer(registryWithKey("Outer"));
    // Has to be made before the inner registry, because the check below is about an access that
    // already holds its registry.
    const RegistryAccess beforeInner;
    {
        const ScopedRegistry inner(registryWithKey("Inner"));
        EXPECT_TRUE(hasKey("Inner"));
        EXPECT_FALSE(hasKey("Outer"));
        // An access made earlier keeps answering from the registry it started with.
        EXPECT_TRUE(beforeInner.KeyFromPath("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Outer"));
    }
    EXPECT_TRUE(hasKey("Outer"));
    EXPECT_FALSE(hasKey("Inner"));
}

TEST(RegistryAccess, LoadsTheConfiguredFolderOnceAndReportsItsProblemsOnce) {
    const auto dir = testsupport::makeTempDir("registry");
    testsupport::writeFile(dir / "dtm.reg", "Windows Registry Editor Version 5.00\n\n"
                                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\FromFolder]\n"
                                            "\"Bad\"=dword:nope\n");
    const ScopedEnvironment folder("TSY_REGISTRY_DIR", dir.string());
    EXPECT_EQ(Registry::configuredFolder(), dir);
    // The variable must already be set at this point, as the folder is read at the first lookup
    // that follows.
    const ScopedRegistry reload(nullptr); // the next lookup loads the folder

    ::testing::internal::CaptureStderr();
    // This lookup loads the folder and prints its problems, which is why stderr is captured first.
    // The second one must neither load nor print again.
    EXPECT_TRUE(hasKey("FromFolder"));
    EXPECT_TRUE(hasKey("FromFolder"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string expected = (dir / "dtm.reg").string() + ":4: ";
    const auto first = printed.find(expected);
    EXPECT_NE(first, std::string::npos) << printed;
    // Searches again just behind the first hit, so a report printed twice would be found.
    EXPECT_EQ(printed.find(expected, first + 1), std::string::npos) << printed;

    // Files written later are not seen: the registry is read once per process.
    testsupport::writeFile(dir / "later.reg", "Windows Registry Editor Version 5.00\n"
                                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Later]\n");
    EXPECT_FALSE(hasKey("Later"));
}

TEST(RegistryAccess, DefaultFolderIsBesideThePlatformLibrary) {
    // An empty variable counts as not set, which leads to the default folder.
    const ScopedEnvironment folder("TSY_REGISTRY_DIR", "");
    const auto configured = Registry::configuredFolder();
    EXPECT_EQ(configured.filename(), "registry");
    EXPECT_TRUE(configured.is_absolute());
    bool libraryFound = false;
    // Looks for the library next to the folder. Comparing the beginning of the name also accepts
    // one with a version suffix, such as libtsyplatform.so.1.
    for (const auto& entry : std::filesystem::directory_iterator(configured.parent_path()))
        libraryFound |= entry.path().filename().string().starts_with("libtsyplatform.so");
    EXPECT_TRUE(libraryFound);
}
