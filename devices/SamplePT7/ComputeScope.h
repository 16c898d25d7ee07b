#pragma once

#include "devices/SamplePT7/DDContent.h"

#include "platform/com/Variant.h"
#include "platform/hart/DDObjectRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::hart {
class IDDComponents;
class IDDKernel;
} // namespace platform::hart

namespace samplept7 {

/// What an attribute computation sees: the kernel it was called with (to read the variables its
/// conditions depend on, and to walk arrays and collections) and the DD's own definitions.
class ComputeScope {
public:
    ComputeScope(std::shared_ptr<platform::hart::IDDKernel> kernel,
                 std::shared_ptr<platform::hart::IDDComponents> components,
                 const DDContent& content)
        : m_kernel(std::move(kernel)), m_components(std::move(components)), m_content(content) {}

    /// The variable's value, read through the kernel (which goes to the device when it must and
    /// may). While the variable has no value, its default value: a condition on a variable not
    /// yet read, as in a new offline data set, then follows the DD's default.
    platform::com::Variant value(const std::string& name);
    /// The value the variable holds, read through the kernel as `value` does, also while it is
    /// not known to be the device's (a value converted into a new unit before the device was
    /// asked); none while it holds no value at all.
    std::optional<platform::com::Variant> heldValue(const std::string& name);
    /// `value(name)` as a number; 0 for a value that is no number.
    std::int32_t intValue(const std::string& name);
    double doubleValue(const std::string& name);

    /// The object that `path` selects with the index variable's current value; none when the
    /// array has no element of that index or a member is missing.
    std::optional<platform::hart::DDObjectRef> resolve(const ElementPath& path);

    const std::shared_ptr<platform::hart::IDDKernel>& kernel() const noexcept { return m_kernel; }
    const std::shared_ptr<platform::hart::IDDComponents>& components() const noexcept {
        return m_components;
    }
    const DDContent& content() const noexcept { return m_content; }

private:
    std::shared_ptr<platform::hart::IDDKernel> m_kernel;
    std::shared_ptr<platform::hart::IDDComponents> m_components;
    const DDContent& m_content;
};

/// `path` resolved with the DD's default value of the index variable, without a kernel: how the
/// element items of a command read before any computation.
std::optional<platform::hart::DDObjectRef> resolveWithDefaults(const DDContent& content,
                                                               const ElementPath& path);

} // namespace samplept7
