#include "platform/registry/Registry.h"

#include "platform/com/WholeFile.h"
#include "platform/registry/CaseInsensitiveLess.h"
#include "platform/registry/PlatformLibrary.h"
#include "platform/registry/RegFileParser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>

namespace platform::registry {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kHives{{
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKCU", "HKEY_CURRENT_USER"},
}};

/// A key while files are merged into it; frozen into RegistryKey once everything is loaded.
struct KeyBuilder {
    std::string name;
    // The first spelling of a name stays; later files only replace the data.
    using Values = std::map<std::string, platform::com::Variant, CaseInsensitiveLess>;
    Values values;
    std::map<std::string, std::unique_ptr<KeyBuilder>, CaseInsensitiveLess> subKeys;

    KeyBuilder& subKey(const std::string& subName) {
        auto& slot = subKeys[subName];
        if (!slot) {
            slot = std::make_unique<KeyBuilder>();
            slot->name = subName;
        }
        return *slot;
    }
};

/// The key at `path` that `changes` makes of `base` (nullptr for none), as if `base` had been
/// read into a builder first and `changes` after it: a value or sub-key name keeps the spelling
/// `base` gives it, and every sub-key of `base` that `changes` does not reach is shared, not
/// walked. Recursion is bounded: the parser refuses keys deeper than RegFileParser::kMaxKeyDepth.
std::shared_ptr<const RegistryKey> merged(const RegistryKey* base, const KeyBuilder& changes,
                                          const KeyPath& path) {
    const auto* ownValues = &changes.values;
    KeyBuilder::Values merging;
    if (base && base->Values().Count() != 0) {
        for (const auto& value : base->Values())
            merging.insert_or_assign(value.Name(), value.Value());
        for (const auto& [name, value] : changes.values)
            merging.insert_or_assign(name, value);
        ownValues = &merging;
    }
    std::vector<RegistryValue> values;
    values.reserve(ownValues->size());
    for (const auto& [name, value] : *ownValues)
        values.emplace_back(name, value);

    // Both lists are sorted by name without regard to case.
    static const RegistryKey::KeyList kNone;
    const auto& kept = base ? base->SubKeys() : kNone;
    RegistryKey::KeyList subKeys;
    subKeys.reserve(kept.size() + changes.subKeys.size());
    auto keptKey = kept.begin();
    auto changed = changes.subKeys.begin();
    while (keptKey != kept.end() || changed != changes.subKeys.end()) {
        const int order = keptKey == kept.end() ? 1
                          : changed == changes.subKeys.end()
                              ? -1
                              : CaseInsensitiveLess::compare((*keptKey)->Name(), changed->first);
        if (order < 0) {
            subKeys.push_back(*keptKey++);
        } else if (order > 0) {
            subKeys.push_back(merged(nullptr, *changed->second, path.child(changed->second->name)));
            ++changed;
        } else {
            subKeys.push_back(
                merged(keptKey->get(), *changed->second, path.child((*keptKey)->Name())));
            ++keptKey;
            ++changed;
        }
    }
    return std::make_shared<const RegistryKey>(path, RegistryValues(path, std::move(values)),
                                               std::move(subKeys));
}

KeyBuilder emptyRoot() {
    KeyBuilder root;
    root.subKey("HKEY_LOCAL_MACHINE");
    root.subKey("HKEY_CLASSES_ROOT");
    root.subKey("HKEY_CURRENT_USER");
    return root;
}

struct CurrentRegistry {
    std::mutex mutex;
    std::shared_ptr<const Registry> registry;
};

CurrentRegistry& currentRegistry() {
    // Never destroyed: keys may still be asked for from static destructors of plug-ins.
    static auto* state = new CurrentRegistry;
    return *state;
}

const char* configuredFolderVariable() {
    const char* value = std::getenv("TSY_REGISTRY_DIR");
    return value && *value ? value : nullptr;
}

} // namespace

Registry::Registry() : m_root(merged(nullptr, emptyRoot(), KeyPath())) {}

std::shared_ptr<const Registry> Registry::build(const std::vector<File>& files,
                                                std::vector<RegistryDiagnostic> diagnostics,
                                                const Registry* base) {
    KeyBuilder root = emptyRoot();
    for (const auto& [fileName, contents] : files) {
        auto parsed = RegFileParser::parse(contents, fileName);
        std::move(parsed.diagnostics.begin(), parsed.diagnostics.end(),
                  std::back_inserter(diagnostics));
        for (auto& key : parsed.keys) {
            KeyBuilder* node = &root;
            for (const auto& name : key.path)
                node = &node->subKey(name);
            for (auto& value : key.values)
                node->values.insert_or_assign(value.Name(), value.Value());
        }
    }
    auto registry = std::make_shared<Registry>();
    // On top of another registry only what the files name is built anew.
    registry->m_root = merged(base ? base->m_root.get() : nullptr, root, KeyPath());
    registry->m_diagnostics = std::move(diagnostics);
    return registry;
}

std::shared_ptr<const Registry> Registry::loadFromText(std::string_view text,
                                                       const std::string& fileName) {
    return build({{fileName, std::string(text)}}, {});
}

std::shared_ptr<const Registry> Registry::overlaid(std::string_view text,
                                                   const std::string& fileName) const {
    return build({{fileName, std::string(text)}}, m_diagnostics, this);
}

std::shared_ptr<const Registry> Registry::loadFolder(const std::filesystem::path& folder) {
    std::vector<RegistryDiagnostic> diagnostics;
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) &&
            CaseInsensitiveLess::equal(it->path().extension().string(), ".reg"))
            paths.push_back(it->path());
    }
    if (ec)
        diagnostics.push_back(
            {folder.string(), 0, "cannot read the registry folder: " + ec.message()});
    std::sort(paths.begin(), paths.end());

    std::vector<File> files;
    files.reserve(paths.size());
    for (const auto& path : paths) {
        auto contents = platform::com::readWholeFileIfAny(path);
        if (!contents) {
            diagnostics.push_back({path.string(), 0, "cannot read the file"});
            continue;
        }
        files.emplace_back(path.string(), std::move(*contents));
    }
    return build(files, std::move(diagnostics));
}

std::shared_ptr<const RegistryKey> Registry::keyFromPath(std::string_view path) const {
    if (path.starts_with('\\'))
        path.remove_prefix(1);
    std::shared_ptr<const RegistryKey> key;
    bool first = true;
    while (true) {
        const auto end = path.find('\\');
        const auto name = path.substr(0, end);
        if (name.empty())
            return nullptr;
        if (first) {
            const auto hive = canonicalHive(name);
            if (!hive)
                return nullptr;
            key = m_root->subKey(*hive);
            first = false;
        } else {
            key = key->subKey(name);
        }
        if (!key)
            return nullptr;
        if (end == std::string_view::npos)
            return key;
        path.remove_prefix(end + 1);
    }
}

std::optional<std::string_view> Registry::canonicalHive(std::string_view name) noexcept {
    for (const auto& [alias, hive] : kHives)
        if (CaseInsensitiveLess::equal(alias, name))
            return hive;
    return std::nullopt;
}

std::filesystem::path Registry::configuredFolder() {
    if (const char* folder = configuredFolderVariable())
        return folder;
    return platformLibraryFolder() / "registry";
}

std::shared_ptr<const Registry> Registry::current() {
    auto& state = currentRegistry();
    std::lock_guard lock(state.mutex);
    if (!state.registry) {
        const auto folder = configuredFolder();
        std::error_code ec;
        // No folder beside the library just means nothing is registered; a folder the user
        // named explicitly but that is missing is worth a message.
        if (!configuredFolderVariable() && !std::filesystem::exists(folder, ec)) {
            state.registry = std::make_shared<Registry>();
        } else {
            state.registry = loadFolder(folder);
            for (const auto& diagnostic : state.registry->diagnostics())
                std::cerr << "registry: " << diagnostic.text() << "\n";
        }
    }
    return state.registry;
}

std::shared_ptr<const Registry>
Registry::exchangeCurrent(std::shared_ptr<const Registry> registry) {
    auto& state = currentRegistry();
    std::lock_guard lock(state.mutex);
    std::swap(state.registry, registry);
    return registry;
}

} // namespace platform::registry
