#pragma once

#include "Lib/common/PlatformNames.h"

#include <string>
#include <utility>

namespace lib {

/// A name and a value, for callers outside the system that pass variables around by name. The
/// value may be a plain value or an object reference; it is handed out as stored.
class CXSimpleVariable {
public:
    const std::string& Name() const noexcept { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    /// A copy of the stored value; an object reference is the same object.
    Variant Value() const { return m_Value; }
    /// Stores a copy of a plain value, or the reference of an object.
    void SetValue(Variant value);

private:
    std::string m_Name;
    Variant m_Value;
};

} // namespace lib
