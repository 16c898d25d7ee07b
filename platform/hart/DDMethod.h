#pragma once

#include "platform/hart/DDObject.h"

namespace platform::hart {

/// A DD method: label, help and validity; its body lives in the DD library's data model.
class DDMethod : public TypedDDObject<DDMethod, DDObjectKind::Method> {
public:
    DDMethod() = default;
    explicit DDMethod(DDObjectRef definition) : TypedDDObject(std::move(definition)) {}

    bool Valid() const noexcept { return m_valid; }
    void SetValid(bool valid) noexcept { m_valid = valid; }

    bool operator==(const DDMethod&) const = default;

private:
    bool m_valid = true;
};

} // namespace platform::hart
