#pragma once

#include "platform/com/ComError.h"
#include "platform/com/IUnknown.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::com {

/// Makes one new object of a class. An exception it raises reaches the creator unchanged.
using ObjectFactory = std::function<ObjectPtr()>;

/// The process-wide table of creatable classes by ProgID ("Library.ClassName"). It lives in the
/// platform shared library, so the host and every plug-in loaded with dlopen share the one table.
///
/// A ProgID nobody registered is resolved through the registry: the class id under
/// \HKEY_CLASSES_ROOT\<ProgID>\CLSID, then the shared object named by the default value of
/// \HKEY_CLASSES_ROOT\CLSID\<class id>\InprocServer32 (a relative name is taken from the folder of
/// the platform library). That shared object is loaded once, its static ClassRegistration objects
/// register its classes, and the ProgID is looked up again. Only shared objects named there are
/// ever loaded, and never through the loader's search path. Libraries are never unloaded, since
/// the factories they registered point into their code. ProgIDs compare without regard to case.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    /// Registers `factory` under `progId` and answers the factory it replaces (empty when none),
    /// so that a test can put a double in place of a class and restore the original afterwards.
    ObjectFactory registerClass(std::string progId, ObjectFactory factory);
    /// Removes a registration; false when there was none.
    bool unregisterClass(std::string_view progId);
    bool isRegistered(std::string_view progId) const;
    /// Whether createObject(progId) can find the class: registered, or named in the registry with
    /// a shared object that exists. Loads nothing, so that a caller can put off loading a library
    /// until its class is needed; the library may still fail to load then.
    bool isCreatable(std::string_view progId) const;
    /// The registered ProgIDs, sorted without regard to case, spelt as registered.
    std::vector<std::string> registeredProgIds() const;

    /// A new object of the class `progId`. Raises ComError kCannotCreateObject (429), naming the
    /// ProgID and the reason, when the class is neither registered nor resolvable through the
    /// registry, when its shared object is missing or cannot be loaded, when it does not register
    /// the class, or when the factory answers no object; an exception raised by the factory
    /// itself passes unchanged.
    ObjectPtr createObject(std::string_view progId);

private:
    ClassRegistry();
    ObjectFactory findFactory(std::string_view progId) const;
    /// The shared object the registry names for `progId`; raises kCannotCreateObject with the
    /// reason when there is none.
    static std::filesystem::path serverOf(std::string_view progId);
    void loadServerOf(std::string_view progId);

    struct State;
    std::unique_ptr<State> m_state;
};

/// CreateObject(progId) of the automation runtime: ClassRegistry::instance().createObject(progId).
ObjectPtr CreateObject(std::string_view progId);

/// A new object of the class `progId` as interface I; ComError kTypeMismatch when the object does
/// not implement I (the failed cast of an assignment to a typed variable).
template <class I> std::shared_ptr<I> CreateObjectAs(std::string_view progId) {
    auto object = std::dynamic_pointer_cast<I>(CreateObject(progId));
    if (!object)
        throw ComError(kTypeMismatch, "CreateObject",
                       "an object of '" + std::string(progId) +
                           "' does not offer the interface asked for");
    return object;
}

/// ClassRegistry::instance().registeredProgIds().
std::vector<std::string> registeredProgIds();

/// The usual factory: std::make_shared<T>().
template <class T> ObjectFactory factoryOf() {
    return [] { return ObjectPtr(std::make_shared<T>()); };
}

/// Registers a class when it is constructed: declare one at namespace scope in the library that
/// holds the class, and loading the library (linked or dlopen'ed) makes the class creatable.
///     const platform::com::ClassRegistration kWidget("TestPlugin.Widget", factoryOf<Widget>());
/// It does not unregister on destruction: the table outlives every library.
class ClassRegistration {
public:
    ClassRegistration(std::string progId, ObjectFactory factory);
};

} // namespace platform::com
