/*
 * Builds the trace text from the number and, from level 1 on, the sizes of both item lists;
 * response codes are left out.
 */
#include "platform/hart/DDTransaction.h"

namespace platform::hart {

std::string DDTransaction::TraceText(std::int32_t level) const {
    auto text = "Transaction " + std::to_string(m_number);
    if (level >= 1)
        text += " (" + std::to_string(m_requestItems.Count()) + " request items, " +
                std::to_string(m_replyItems.Count()) + " reply items)";
    return text;
}

} // namespace platform::hart
