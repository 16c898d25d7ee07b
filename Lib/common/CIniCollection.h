#pragma once

#include "Lib/common/_CIniCollection.h"

#include <optional>
#include <string_view>

namespace lib {

/// The typed INI collection, created by its ProgID or directly. Numbers are written with "." in
/// every locale, so files move between machines; reading accepts "." and also the forms older
/// writers left: "," for "." where the user's separator is ".", the user's own separator
/// elsewhere. Used on its creator's thread.
class CIniCollection : public _CIniCollection {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CIniCollection";
    static constexpr std::string_view CLSID = "{C7CFF017-7DC7-4D86-8FBC-ACB64AEFB480}";

    /// Takes the user's decimal separator as it is now; a later change of the locale does not
    /// reach an existing object.
    CIniCollection();

    std::string ApplicationToInifileName(std::string_view ApplicationFileName) override;
    bool WriteIniFileTypedEntry(std::string_view filename, std::string_view key,
                                std::string_view Name, const Variant& Value) override;
    bool ReadIniFileTypedEntry(std::string_view filename, std::string_view key,
                               std::string_view Name, Variant& Value) override;
    bool ReadIniFile(std::string_view filename, std::string_view key,
                     platform::com::Collection<Variant>& col) override;

private:
    /// The value of type `typeCode` for `text`; the type's default when the text is empty or
    /// does not convert; the empty value for a code of 0 or below and for codes without a
    /// conversion.
    Variant ValueFromText(std::int32_t typeCode, std::string_view text) const;
    /// A number text as written now or by older writers; nullopt when it is none.
    std::optional<double> parseNumberText(std::string_view text) const;
    /// A type code text; 0 when it is no number or out of range.
    std::int32_t parseTypeCode(std::string_view text) const;

    bool m_DecimalPointIsDot;
};

} // namespace lib
