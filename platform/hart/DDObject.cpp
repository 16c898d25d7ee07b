#include "platform/hart/DDObject.h"

namespace platform::hart {

std::string DDObject::TraceText(std::int32_t level) const {
    return m_definition.TraceText(level);
}

} // namespace platform::hart
