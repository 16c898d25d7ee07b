/*
 * Checks how objects are created from a ProgID, either by a factory in the process-wide class
 * table or by a plug-in library named in the registry. Helpers build registry text, load it from a
 * temporary folder and turn a failed creation into an error value to inspect. A scoped registry
 * decides what a test can find there and has to exist before the first creation. The class table
 * outlives a single test, so tests that change it put the old state back.
 */
#include "platform/com/ClassRegistry.h"

#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/platform/registry/TestPluginInterfaces.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::com::ClassRegistry;
using platform::com::ComError;
using platform::com::CreateObject;
using platform::com::ObjectPtr;
using platform::registry::Registry;
using platform::registry::ScopedRegistry;

namespace testsupport {

/// A class only the test host registers; the plug-in creates it by ProgID.
class Gadget : public virtual platform::com::IUnknown {};

// Constructing this object registers the class, so Gadget is in the table without any test asking
// for it.
const platform::com::ClassRegistration kGadget("RegistryTestHost.Gadget",
                                               platform::com::factoryOf<Gadget>());

} // namespace testsupport

namespace {

/// Registry text that maps `progId` to `library` through a class id, as an installer writes it.
std::string serverEntry(const std::string& progId, const std::string& classId,
                        const std::string& library) {
    // Two steps lead to the library: the ProgID's CLSID key holds the class id, and the
    // InprocServer32 key under that id holds the library. The texts are inserted as they are, so
    // they must not contain quotes or backslashes, which have a special meaning in a .reg value.
    return "[HKEY_CLASSES_ROOT\\" + progId + "\\CLSID]\n@=\"" + classId + "\"\n" +
           "[HKEY_CLASSES_ROOT\\CLSID\\" + classId + "\\InprocServer32]\n@=\"" + library + "\"\n";
}

/// Loads `entries` from a .reg file in a temporary folder, the way the registry folder is read.
std::shared_ptr<const Registry> registryFolderWith(const std::string& entries) {
    const auto dir = testsupport::makeTempDir("registry");
    testsupport::writeFile(dir / "classes.reg",
                           "Windows Registry Editor Version 5.00\n\n" + entries);
    auto registry = Registry::loadFolder(dir);
    // A mistake in a test's registry text shows up here, instead of later as a ProgID that cannot
    // be created.
    EXPECT_TRUE(registry->diagnostics().empty());
    return registry;
}

// Returns the error so that the caller can check number and description. If the creation succeeds,
// the failure is recorded without stopping the test, and an S_OK error is returned to give the
// caller something to compare.
ComError creationError(const std::string& progId) {
    try {
        CreateObject(progId);
    } catch (const ComError& e) {
        return e;
    }
    ADD_FAILURE() << "'" << progId << "' was created";
    return ComError(platform::com::S_OK);
}

bool listed(const std::string& progId) {
    const auto ids = platform::com::registeredProgIds();
    // Compares the exact spelling, unlike creation, which ignores case.
    return std::find(ids.begin(), ids.end(), progId) != ids.end();
}

} // namespace

TEST(ClassRegistry, CreatesARegisteredClassWhateverTheCaseOfItsProgId) {
    // With an empty registry in force no library can be named, so the objects below come from the
    // class table alone.
    const ScopedRegistry empty(std::make_shared<Registry>());
    EXPECT_TRUE(listed("RegistryTestHost.Gadget"));
    const auto first = CreateObject("RegistryTestHost.Gadget");
    const auto second = CreateObject("registrytesthost.GADGET");
    EXPECT_TRUE(std::dynamic_pointer_cast<testsupport::Gadget>(first));
    EXPECT_TRUE(std::dynamic_pointer_cast<testsupport::Gadget>(second));
    // Each creation runs the factory again; the objects are not shared between callers.
    EXPECT_NE(first, second);
    try {
        // The class exists and can be created, but it does not implement the requested interface.
        // That is reported as a type mismatch, not as a class that cannot be created.
        platform::com::CreateObjectAs<testsupport::ITestWidget>("RegistryTestHost.Gadget");
        ADD_FAILURE() << "a Gadget was taken as a widget";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), platform::com::kTypeMismatch);
    }
}

TEST(ClassRegistry, ReplacedFactoryCanBePutBackAndRemoved) {
    auto& registry = ClassRegistry::instance();
    struct Double : platform::com::IUnknown {};
    // registerClass hands back the factory it replaced. The result has to be kept, since it is
    // needed to restore Gadget for the other tests.
    const auto original =
        registry.registerClass("RegistryTestHost.Gadget", platform::com::factoryOf<Double>());
    ASSERT_TRUE(original);
    EXPECT_TRUE(std::dynamic_pointer_cast<Double>(CreateObject("RegistryTestHost.Gadget")));
    registry.registerClass("RegistryTestHost.Gadget", original);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<testsupport::Gadget>(CreateObject("RegistryTestHost.Gadget")));

    // Nothing was registered under this name before, so there is no previous factory and the
    // result is empty.
    EXPECT_FALSE(
        registry.registerClass("RegistryTestHost.Temporary", platform::com::factoryOf<Double>()));
    // Removal ignores case like creation does, and reports whether there was something to remove;
    // the second attempt answers false.
    EXPECT_TRUE(registry.unregisterClass("registrytesthost.temporary"));
    EXPECT_FALSE(registry.isRegistered("RegistryTestHost.Temporary"));
    EXPECT_FALSE(registry.unregisterClass("RegistryTestHost.Temporary"));
}

TEST(ClassRegistry, FactoryWithoutObjectGivesCannotCreateObject) {
    // A registered factory that returns null must lead to an error, so that callers do not receive
    // a null object.
    ClassRegistry::instance().registerClass("RegistryTestHost.Hollow", [] { return ObjectPtr(); });
    const auto error = creationError("RegistryTestHost.Hollow");
    EXPECT_EQ(error.number(), platform::com::kCannotCreateObject);
    EXPECT_NE(error.description().find("RegistryTestHost.Hollow"), std::string::npos);
    // The table is shared by the whole process, so the entry is taken out again.
    ClassRegistry::instance().unregisterClass("RegistryTestHost.Hollow");
}

TEST(ClassRegistry, LoadsThePluginNamedByTheRegistryAndSharesOneTableWithIt) {
    const ScopedRegistry registry(registryFolderWith(serverEntry(
        "TestPlugin.Widget", "{6F1C2A10-3B4D-4E5F-8A9B-0C1D2E3F4A5B}", TSY_TEST_PLUGIN_FILE_NAME)));

    // Nothing in the test host registers this ProgID. The creation has to look it up in the
    // registry, load the library and then use the factory which the library registered.
    const auto widget =
        platform::com::CreateObjectAs<testsupport::ITestWidget>("TestPlugin.Widget");
    EXPECT_EQ(widget->describe(), "widget from the plug-in");
    EXPECT_TRUE(listed("TestPlugin.Widget"));
    // The plug-in creates through the same table a class that only the host registered.
    EXPECT_TRUE(std::dynamic_pointer_cast<testsupport::Gadget>(widget->createPartner()));
    // A second creation, with the library already loaded, still gives a new object.
    EXPECT_NE(CreateObject("TestPlugin.Widget"), widget);
}

TEST(ClassRegistry, UncreatableProgIdGivesCannotCreateObjectWithTheReason) {
    const auto dir = testsupport::makeTempDir("libraries");
    // The file exists but is no library, which separates a failed load from a missing file.
    const auto notALibrary = testsupport::writeFile(dir / "text.so", "not a shared object");
    const std::string plugin = TSY_TEST_PLUGIN_FILE_NAME;
    // The first six cases below fail one step further along each time: no ProgID, a malformed
    // class id, no library for the class id, a library that does not exist, a file that cannot be
    // loaded, and a library that loads but does not register the name. The value of Bad.ClassId
    // reads as ..\CLSID once the doubled backslash is resolved, so a path fragment must not pass
    // as a class id.
    const ScopedRegistry registry(registryFolderWith(
        "[HKEY_CLASSES_ROOT\\Bad.ClassId\\CLSID]\n@=\"..\\\\CLSID\"\n"
        "[HKEY_CLASSES_ROOT\\Lost.Server\\CLSID]\n@=\"{00000000-0000-0000-0000-000000000001}\"\n" +
        serverEntry("Missing.Library", "{00000000-0000-0000-0000-000000000002}",
                    "no_such_library.so") +
        serverEntry("Text.Library", "{00000000-0000-0000-0000-000000000003}",
                    notALibrary.string()) +
        serverEntry("TestPlugin.Unlisted", "{00000000-0000-0000-0000-000000000004}", plugin)));

    const struct {
        std::string progId, reason;
    } cases[] = {
        {"Nobody.Nothing", "not registered"},
        {"Bad.ClassId", "is not a class id"},
        {"Lost.Server", "no shared object is named"},
        {"Missing.Library", "no_such_library.so' named at"},
        {"Text.Library", "cannot load '" + notALibrary.string()},
        {"TestPlugin.Unlisted", plugin + "' does not register it"},
        {"Missing.Library\\CLSID", "backslash"},
        {"", "no ProgID"},
    };
    // The error number is the same for all cases, so the description is what tells them apart. It
    // has to quote the ProgID and give the reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progId);
        const auto error = creationError(c.progId);
        EXPECT_EQ(error.number(), platform::com::kCannotCreateObject);
        EXPECT_NE(error.description().find("'" + c.progId + "'"), std::string::npos)
            << error.description();
        EXPECT_NE(error.description().find(c.reason), std::string::npos) << error.description();
    }
}
