#pragma once

#include <cstdint>
#include <string>

namespace lib {

/// One engineering unit of a worker database's unit table: a value in this unit equals
/// (base value + offset) x factor. A DD method makes one per unit through the builtin AddUnit;
/// the record does not change after Initialize.
class CHartUnit {
public:
    CHartUnit() = default;
    CHartUnit(std::int32_t code, double factor, double offset, std::string Name, std::string Help)
        : m_code(code), m_factor(factor), m_offset(offset), m_Name(std::move(Name)),
          m_Help(std::move(Help)) {}

    /// Sets all five fields.
    void Initialize(std::int32_t code, double factor, double offset, std::string Name,
                    std::string Help) {
        *this = CHartUnit(code, factor, offset, std::move(Name), std::move(Help));
    }

    /// HART unit code.
    std::int32_t code() const noexcept { return m_code; }
    double factor() const noexcept { return m_factor; }
    double offset() const noexcept { return m_offset; }
    /// Unit name; a multi-language text may give several names separated by "|".
    const std::string& Name() const noexcept { return m_Name; }
    const std::string& Help() const noexcept { return m_Help; }

private:
    std::int32_t m_code = 0;
    double m_factor = 0;
    double m_offset = 0;
    std::string m_Name;
    std::string m_Help;
};

} // namespace lib
