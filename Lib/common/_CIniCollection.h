#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"

#include <string>
#include <string_view>

namespace lib {

/// Typed values in INI files: every named value N of a section is stored as two keys, "N.TYPE"
/// (the value's type code as decimal text) and "N.Value" (its text), so that it comes back with
/// its type. Members in their interface order; `key` is the section name in all of them.
class _CIniCollection : public virtual platform::com::IUnknown {
public:
    static constexpr std::string_view IID = "{A91F1501-AA93-44A5-9827-22D6421FF564}";

    /// The INI file that belongs to a file: its extension replaced by "ini" ("dev.dll" ->
    /// "dev.ini"), "ini" added when it has none, "$$$.ini" for a bare folder ending in "/" or "\".
    virtual std::string ApplicationToInifileName(std::string_view ApplicationFileName) = 0;

    /// Writes `Value` as the typed entry `Name` of section `key`. Numbers are written with "."
    /// whatever the user's locale; a date as its day number. False, with nothing written, for a
    /// value without a text form (Null, an object, an array) or when the file cannot be written.
    virtual bool WriteIniFileTypedEntry(std::string_view filename, std::string_view key,
                                        std::string_view Name, const Variant& Value) = 0;

    /// Reads the typed entry `Name` of section `key` into `Value`, which is set in every case: the
    /// empty value when the type is missing, 0 or not a number; the type's default when the text
    /// is empty or does not convert. True when a non-empty value text was read.
    virtual bool ReadIniFileTypedEntry(std::string_view filename, std::string_view key,
                                       std::string_view Name, Variant& Value) = 0;

    /// Replaces `col` with a new collection holding every typed entry of section `key`, in the
    /// order of the section's lines, keyed by name. True when the whole section was walked (also
    /// when the file or the section is missing); false when an error stopped the walk, with the
    /// entries read so far kept.
    virtual bool ReadIniFile(std::string_view filename, std::string_view key,
                             platform::com::Collection<Variant>& col) = 0;
};

} // namespace lib
