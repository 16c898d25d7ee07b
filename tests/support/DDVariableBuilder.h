#pragma once

#include "platform/com/Variant.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <string>

namespace testsupport {

/// Builds DD variables for tests. `DDVariableBuilder(name, code)` starts from a plausible
/// variable of that type code (size, enumeration, bits, index array, a value that passes the
/// type's check, available, readable and writable); the setters change what a test cares about.
class DDVariableBuilder {
public:
    explicit DDVariableBuilder(std::string name,
                               platform::hart::DDVariableTypeCode code = platform::hart::ddvTFloat);

    DDVariableBuilder& value(platform::com::Variant value);
    DDVariableBuilder& defaultValue(platform::com::Variant value);
    DDVariableBuilder& available(bool on = true);
    DDVariableBuilder& valid(bool on = true);
    DDVariableBuilder& toBeWritten(bool on = true);
    DDVariableBuilder& giver(platform::hart::ValueGiver giver);
    DDVariableBuilder& size(std::int32_t bytes);
    DDVariableBuilder& dynamic(bool on = true);
    DDVariableBuilder& local(bool on = true);
    DDVariableBuilder& handling(bool read, bool write);
    DDVariableBuilder& label(std::string text);
    DDVariableBuilder& unit(std::string constantUnit);
    DDVariableBuilder& unitVariable(std::string name);
    DDVariableBuilder& range(platform::com::Variant min, platform::com::Variant max);
    DDVariableBuilder& enumItem(std::int32_t value, std::string description);
    DDVariableBuilder& error(std::int32_t code, std::string text);

    platform::hart::DDVariable build() const { return m_variable; }
    platform::hart::WorkerDBEntry entry() const { return m_variable.Entry(); }

private:
    platform::hart::DDVariable m_variable;
};

} // namespace testsupport
