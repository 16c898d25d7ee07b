// Feeds arbitrary bytes to the registry as the contents of one .reg file. Besides the sanitizers'
// findings it stops when the loaded tree, written back as a .reg file and loaded again, differs
// from the first load or draws a diagnostic: every key and value the loader keeps must survive
// the way back.

#include "fuzz/FuzzSupport.h"
#include "platform/registry/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using platform::com::Variant;
using platform::registry::Registry;
using platform::registry::RegistryKey;

using fuzzsupport::check;

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string valueText(const Variant& value) {
    if (value.vt() == platform::com::VT_I4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x",
                      static_cast<std::uint32_t>(value.toInt32()));
        return digits;
    }
    return quotedText(value.toString());
}

/// The keys below `key` in the .reg text form; a key line for every key, so that keys without
/// values come back too.
void write(const RegistryKey& key, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& value : key.Values())
        out += (value.Name().empty() ? std::string("@") : quotedText(value.Name())) + "=" +
               valueText(value.Value()) + "\n";
    for (const auto& subKey : key.SubKeys())
        write(*subKey, path + "\\" + subKey->Name(), out);
}

void compare(const RegistryKey& a, const RegistryKey& b) {
    check(a.Name() == b.Name());
    check(a.Values().Count() == b.Values().Count());
    for (const auto& value : a.Values()) {
        const auto* other = b.Values().find(value.Name());
        check(other && other->Name() == value.Name());
        check(other->Value().vt() == value.Value().vt());
        check(other->Value().toString() == value.Value().toString());
    }
    check(a.SubKeys().size() == b.SubKeys().size());
    for (std::size_t i = 0; i < a.SubKeys().size(); ++i)
        compare(*a.SubKeys()[i], *b.SubKeys()[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto registry = Registry::loadFromText(input, "fuzz.reg");

    std::string text = "Windows Registry Editor Version 5.00\n";
    for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"})
        write(*registry->keyFromPath(hive), hive, text);
    const auto reread = Registry::loadFromText(text, "written.reg");
    check(reread->diagnostics().empty());
    for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"})
        compare(*registry->keyFromPath(hive), *reread->keyFromPath(hive));
    return 0;
}
