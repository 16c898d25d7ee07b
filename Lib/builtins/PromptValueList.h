#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/com/Collection.h"

namespace lib {

/// The method state a DD method hands the builtin library with SetCurrentMethodState: a keyed
/// list of prompt values (keyed by the position of a variable id, or that key followed by
/// "LABEL") that the next formatted prompt is filled from.
class PromptValueList : public virtual IUnknown {
public:
    platform::com::Collection<Variant>& Items() noexcept { return m_items; }
    const platform::com::Collection<Variant>& Items() const noexcept { return m_items; }

private:
    platform::com::Collection<Variant> m_items;
};

} // namespace lib
