#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/database/CHartUnit.h"
#include "platform/com/Collection.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

/// The engineering units a DD method registered, by code and by every name they go by, and the
/// conversion of values between two of them. Owned by one worker database.
class UnitTable {
public:
    /// Adds `unit` under "UNITID_" + its code and registers its names. A code already present
    /// raises kDuplicateKey and leaves the table as it was.
    void AddUnit(const CHartUnit& unit);

    /// Registers each name in `names` for `code`: the text is trimmed and split at "|"; the first
    /// segment is a name unless the text starts with "|"; after it, language codes and names
    /// alternate (a code first), so every translation of a multi-language name is registered
    /// and the two-letter codes are not. A segment of three digits and a text is a numeric
    /// language code with its translation in one, and its text is registered. A name already
    /// present keeps its first code.
    void RegisterUnitNames(std::int32_t code, std::string_view names);

    /// The unit registered under the name `name` (without regard to case); nullptr when none.
    const CHartUnit* findByName(std::string_view name) const;
    /// The unit with `code`; nullptr when none.
    const CHartUnit* findByCode(std::int32_t code) const;

    std::int32_t count() const noexcept { return m_units.count(); }

    /// `value`, given in `source`, expressed in `target`: ((value / source factor) - source
    /// offset + target offset) x target factor. Without either unit, or with a source factor of
    /// 0, the value stays as it is.
    ///
    /// Values, factors and offsets are decimals that users and DDs write down, held as binary
    /// numbers: each is taken as the decimal it stands for (the shortest text that reads back as
    /// it), and a result that misses a decimal of 15 significant digits by no more than a
    /// double's rounding step is that decimal. So 1000 kPa is 145.03774 psi, and that is 1000 kPa
    /// again.
    static double convert(double value, const CHartUnit* source, const CHartUnit* target);

    /// The same for a value as it is held: a 4-byte float (as a device reports it) stands for
    /// every number that rounds to it, and is the simplest of them in the new unit where one
    /// has no more digits than the float's own decimal (the float a device reports in psi for
    /// a 2000 kPa limit is 2000 kPa); else its own decimal, converted as above.
    static double convert(const Variant& value, const CHartUnit* source, const CHartUnit* target);

private:
    static std::string keyOf(std::int32_t code) { return "UNITID_" + std::to_string(code); }
    void registerName(std::int32_t code, std::string_view name);

    platform::com::Collection<CHartUnit> m_units;
    platform::com::Collection<std::int32_t> m_codesByName;
};

} // namespace lib
