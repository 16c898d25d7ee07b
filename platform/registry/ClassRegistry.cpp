#include "platform/com/ClassRegistry.h"

#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "platform/registry/CaseInsensitiveLess.h"
#include "platform/registry/PlatformLibrary.h"
#include "platform/registry/RegistryAccess.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace platform::com {

namespace {

using platform::registry::CaseInsensitiveLess;

[[noreturn]] void cannotCreate(std::string_view progId, const std::string& reason) {
    throw ComError(kCannotCreateObject, "CreateObject",
                   "cannot create '" + std::string(progId) + "': " + reason);
}

/// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": the only form a class id takes in the registry.
/// Checking it keeps a stray backslash in a registry value from steering the next lookup.
bool isClassId(std::string_view text) {
    return text.size() == 38 && text.front() == '{' && text.back() == '}' && Guid::parse(text);
}

/// The text of the default value of the key at `path`, or nullopt when key or value is missing
/// or the value is no text.
std::optional<std::string> defaultText(const platform::registry::RegistryAccess& access,
                                       const std::string& path) {
    const auto key = access.KeyFromPath(path);
    if (!key)
        return std::nullopt;
    const auto* value = key->Values().find("");
    if (!value || !value->Value().isText())
        return std::nullopt;
    return std::get<std::string>(value->Value().storage());
}

} // namespace

struct ClassRegistry::State {
    mutable std::mutex mutex;
    std::map<std::string, ObjectFactory, CaseInsensitiveLess> factories;

    // Held while a shared object is resolved and loaded, so that two threads never load the
    // same one twice. Recursive: a library's static initialisers may create objects in turn.
    std::recursive_mutex loadMutex;
    std::set<std::filesystem::path> loadedLibraries;
};

ClassRegistry::ClassRegistry() : m_state(std::make_unique<State>()) {}

ClassRegistry& ClassRegistry::instance() {
    // Never destroyed: static registrations and objects of plug-ins may outlive any order of
    // static destruction we could arrange.
    static auto* registry = new ClassRegistry;
    return *registry;
}

ObjectFactory ClassRegistry::registerClass(std::string progId, ObjectFactory factory) {
    std::lock_guard lock(m_state->mutex);
    auto [it, inserted] = m_state->factories.try_emplace(std::move(progId), std::move(factory));
    if (inserted)
        return {};
    return std::exchange(it->second, std::move(factory));
}

bool ClassRegistry::unregisterClass(std::string_view progId) {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->factories.find(progId);
    if (it == m_state->factories.end())
        return false;
    m_state->factories.erase(it);
    return true;
}

bool ClassRegistry::isRegistered(std::string_view progId) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->factories.find(progId) != m_state->factories.end();
}

std::vector<std::string> ClassRegistry::registeredProgIds() const {
    std::lock_guard lock(m_state->mutex);
    std::vector<std::string> ids;
    ids.reserve(m_state->factories.size());
    for (const auto& entry : m_state->factories)
        ids.push_back(entry.first);
    return ids;
}

ObjectFactory ClassRegistry::findFactory(std::string_view progId) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->factories.find(progId);
    return it == m_state->factories.end() ? ObjectFactory() : it->second;
}

ObjectPtr ClassRegistry::createObject(std::string_view progId) {
    auto factory = findFactory(progId);
    if (!factory) {
        loadServerOf(progId);
        factory = findFactory(progId);
    }
    // The factory runs without any lock held: it may create further objects by ProgID.
    auto object = factory();
    if (!object)
        cannotCreate(progId, "its factory answered no object");
    return object;
}

std::filesystem::path ClassRegistry::serverOf(std::string_view progId) {
    if (progId.empty())
        cannotCreate(progId, "no ProgID given");
    // A ProgID is one key name; a backslash would walk somewhere else in the registry.
    if (progId.find('\\') != std::string_view::npos)
        cannotCreate(progId, "a ProgID cannot contain a backslash");

    const platform::registry::RegistryAccess access;
    const std::string clsidPath = "\\HKEY_CLASSES_ROOT\\" + std::string(progId) + "\\CLSID";
    const auto classId = defaultText(access, clsidPath);
    if (!classId)
        cannotCreate(progId, "the class is not registered (no class id at " + clsidPath + ")");
    if (!isClassId(*classId))
        cannotCreate(progId, "'" + *classId + "' at " + clsidPath + " is not a class id");

    const std::string serverPath = "\\HKEY_CLASSES_ROOT\\CLSID\\" + *classId + "\\InprocServer32";
    const auto serverName = defaultText(access, serverPath);
    if (!serverName || serverName->empty())
        cannotCreate(progId, "no shared object is named at " + serverPath);

    // Never hand dlopen a bare name: it would search the loader's paths and could load a
    // different file than the one the registry names.
    std::filesystem::path library(*serverName);
    if (library.is_relative())
        library = platform::registry::platformLibraryFolder() / library;
    std::error_code ec;
    library = std::filesystem::weakly_canonical(library, ec);
    if (ec || !std::filesystem::is_regular_file(library, ec))
        cannotCreate(progId, "the shared object '" + library.string() + "' named at " + serverPath +
                                 " does not exist");
    return library;
}

bool ClassRegistry::isCreatable(std::string_view progId) const {
    if (isRegistered(progId))
        return true;
    try {
        serverOf(progId);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void ClassRegistry::loadServerOf(std::string_view progId) {
    std::lock_guard loadLock(m_state->loadMutex);
    if (findFactory(progId))
        return; // another thread loaded it meanwhile
    const auto library = serverOf(progId);

    if (!m_state->loadedLibraries.contains(library)) {
        dlerror();
        if (!dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            const char* error = dlerror();
            cannotCreate(progId, "cannot load '" + library.string() +
                                     "': " + (error ? error : "unknown error"));
        }
        m_state->loadedLibraries.insert(library);
    }
    if (!findFactory(progId))
        cannotCreate(progId, "the shared object '" + library.string() + "' does not register it");
}

ObjectPtr CreateObject(std::string_view progId) {
    return ClassRegistry::instance().createObject(progId);
}

std::vector<std::string> registeredProgIds() {
    return ClassRegistry::instance().registeredProgIds();
}

ClassRegistration::ClassRegistration(std::string progId, ObjectFactory factory) {
    ClassRegistry::instance().registerClass(std::move(progId), std::move(factory));
}

} // namespace platform::com
