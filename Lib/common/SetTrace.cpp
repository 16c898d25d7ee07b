/*
 * Writes one trace line by going from the component set to its GUI bridge and on to a trace
 * object, stopping quietly at the first link that is absent.
 */
#include "Lib/common/SetTrace.h"

#include "Lib/common/PlatformNames.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDDebugTracer.h"

namespace lib {

void traceOnSet(const std::shared_ptr<platform::hart::IDDComponents>& set, std::int32_t level,
                const std::string& text) noexcept {
    // The lookups run inside the trap as well: an exception from DDGUI or TraceObject leaving this
    // noexcept function would end the program.
    ignoreErrors([&] {
        const auto gui = set ? set->DDGUI() : nullptr;
        const auto tracer = gui ? gui->TraceObject() : nullptr;
        if (tracer)
            tracer->TraceText(level, text);
    });
}

} // namespace lib
