#pragma once

#include "platform/registry/RegistryDiagnostic.h"
#include "platform/registry/RegistryKey.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::registry {

/// A loaded, read-only registry: the hives HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and
/// HKEY_CURRENT_USER with the keys and values of a set of .reg files, plus what went wrong while
/// loading them.
///
/// The process has one current registry. It is loaded on first use from the folder named by the
/// environment variable TSY_REGISTRY_DIR, else from the folder "registry" beside the platform
/// library; its diagnostics are then written to stderr once. Tests put an in-memory registry in
/// its place with ScopedRegistry.
class Registry {
public:
    /// An empty registry: the three hives, without keys or values.
    Registry();

    /// Loads every "*.reg" file of `folder`, in the order of their file names; a key in several
    /// files gets the values of all of them, a value named twice keeps the last. A file or line
    /// that cannot be used becomes a diagnostic and the rest still loads. Never throws for bad
    /// input; a missing or unreadable folder is a diagnostic too.
    static std::shared_ptr<const Registry> loadFolder(const std::filesystem::path& folder);

    /// The registry of one file's contents (raw bytes: UTF-8, or UTF-16 with a byte-order mark).
    /// `fileName` names the text in diagnostics.
    static std::shared_ptr<const Registry> loadFromText(std::string_view text,
                                                        const std::string& fileName = "memory.reg");

    /// A copy of this registry with the keys and values of `text` (the contents of one more
    /// .reg file) added on top: a value it names replaces this registry's. Its diagnostics are
    /// this registry's and the text's.
    std::shared_ptr<const Registry> overlaid(std::string_view text,
                                             const std::string& fileName = "overlay.reg") const;

    /// The key at `path`, written "\HKEY_LOCAL_MACHINE\SOFTWARE\..." (the leading backslash may
    /// be left out; HKLM, HKCR and HKCU stand for the hives). Names compare without regard to
    /// case. Answers nullptr when there is no such key: absence is not an error. An empty name in
    /// the path (a doubled or trailing backslash) matches no key.
    std::shared_ptr<const RegistryKey> keyFromPath(std::string_view path) const;

    const std::vector<RegistryDiagnostic>& diagnostics() const noexcept { return m_diagnostics; }

    /// The full name of a hive ("HKEY_LOCAL_MACHINE" for "HKLM" or "hkey_local_machine"), or
    /// nullopt for a name that is no hive this registry knows.
    static std::optional<std::string_view> canonicalHive(std::string_view name) noexcept;

    /// The process-wide registry, loaded on the first call (thread-safe).
    static std::shared_ptr<const Registry> current();

    /// Makes `registry` the process-wide one and answers the one it replaces (nullptr when none was
    /// loaded yet). Passing nullptr makes the next current() load the folder again.
    static std::shared_ptr<const Registry>
    exchangeCurrent(std::shared_ptr<const Registry> registry);

    /// The folder current() loads: TSY_REGISTRY_DIR when set and not empty, else "registry" beside
    /// the platform library.
    static std::filesystem::path configuredFolder();

private:
    using File = std::pair<std::string, std::string>; // name, raw contents
    static std::shared_ptr<const Registry> build(const std::vector<File>& files,
                                                 std::vector<RegistryDiagnostic> diagnostics,
                                                 const Registry* base = nullptr);

    std::shared_ptr<const RegistryKey> m_root;
    std::vector<RegistryDiagnostic> m_diagnostics;
};

} // namespace platform::registry
