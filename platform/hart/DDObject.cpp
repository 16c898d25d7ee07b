/*
 * Traces an object through its definition alone, without label or help.
 */
#include "platform/hart/DDObject.h"

namespace platform::hart {

void DDObject::AppendTraceText(std::string& out, std::int32_t level) const {
    m_definition.AppendTraceText(out, level);
}

} // namespace platform::hart
