/*
 * Stores a variable's value by moving the by-value argument into the member.
 */
#include "Lib/fdtxml/CXSimpleVariable.h"

namespace lib {

void CXSimpleVariable::SetValue(Variant value) {
    m_Value = std::move(value);
}

} // namespace lib
