/*
 * Applies each stack operation to the shared CallStack first and then, when passesOn() holds, to
 * the external tracer. The slot ties the calls together: AddStack fills it, TraceStack and
 * ReleaseStack do nothing unless the stack still holds it, and the destructor folds whatever is
 * left. Break requests take their own path, from the bridge through its component model to the
 * worker database.
 */
#include "Lib/common/CTraceObj.h"

#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/PlatformNames.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDExternalTracer.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

using platform::hart::IDDExternalTracer;
using platform::hart::IDDWorkerDB;

CTraceObj::CTraceObj(std::shared_ptr<CallStack> stack) : m_stack(std::move(stack)) {
    if (!m_stack)
        throw ComError(E_POINTER, "CTraceObj", "a trace object needs a call stack");
}

CTraceObj::~CTraceObj() {
    // After ReleaseStack the slot is empty, so this folds nothing.
    ignoreErrors([&] { m_stack->foldFrom(m_slot); });
}

std::shared_ptr<CTraceObj>
CTraceObj::create(std::shared_ptr<CallStack> stack,
                  const std::shared_ptr<platform::hart::IDDDTMGUI>& bridge,
                  const std::shared_ptr<CExtTraceConn>& connection) {
    auto trace = std::make_shared<CTraceObj>(std::move(stack));
    trace->SetMainGuiClass(bridge);
    if (connection) {
        trace->SetExternalTracer(connection);
        trace->SetTraceInfoLevel(connection->TraceInfoLevel());
        // Has to follow SetExternalTracer, which resets m_tracerDeaf to false.
        trace->m_tracerDeaf = !connection->CheckConnection();
    }
    return trace;
}

std::int32_t CTraceObj::AddStack(const std::string& Text) {
    if (m_stack->holds(m_slot))
        return 0;
    // The slot is stored before the tracer is called, so if the tracer raises, the destructor can
    // still fold the entry. The first entry above the base has position 2, which the tracer sees
    // as level 1.
    m_slot = m_stack->open(Text);
    if (passesOn())
        m_externalTracer->AddStack(m_slot.position - 1, Text);
    return 0;
}

void CTraceObj::AddStack(std::string_view text, std::string_view more) {
    if (passesOn()) {
        AddStack(std::string(text).append(more));
        return;
    }
    if (!m_stack->holds(m_slot))
        m_slot = m_stack->open(text, more);
}

std::int32_t CTraceObj::TraceStack(const std::string& Text) {
    if (!m_stack->holds(m_slot))
        return 0;
    const auto stackLevel = m_slot.position - 1;
    if (Text.empty()) {
        requestStackBreak(stackLevel);
        return 0;
    }
    m_stack->writeLine(m_slot, [&](std::string& text) { text += Text; });
    if (passesOn())
        m_externalTracer->TraceStack(stackLevel, Text);
    return 0;
}

std::int32_t CTraceObj::ReleaseStack(const std::string& Text) {
    if (!m_stack->holds(m_slot))
        return 0;
    // Taken before m_slot is cleared, because both tracer calls below still need the level.
    const auto stackLevel = m_slot.position - 1;
    m_stack->removeFrom(m_slot);
    // Without an entry before the tracer hears of it, so that a tracer error cannot leave the
    // object claiming a position that now belongs to somebody else.
    m_slot = {};
    if (passesOn()) {
        m_externalTracer->ReleaseStack(stackLevel, Text);
        requestStackBreak(stackLevel);
    }
    return 0;
}

std::int32_t CTraceObj::TraceText(std::int32_t Level, const std::string& Text) {
    // Needs no open entry: the text goes to the tracer alone and leaves the call stack untouched.
    if (!passesOn())
        return 0;
    m_externalTracer->TraceText(Level, Text);
    requestBreak([&](IDDExternalTracer& tracer, const std::shared_ptr<IDDWorkerDB>& db) {
        tracer.TraceBreak(db);
    });
    return 0;
}

template <class Request> void CTraceObj::requestBreak(Request&& request) noexcept {
    if (!passesOn())
        return;
    ignoreErrors([&] {
        // The local shared pointers keep tracer and bridge alive until the request returns, even
        // if the members change meanwhile.
        const auto tracer = m_externalTracer;
        const auto bridge = m_mainGui.lock();
        if (!tracer || !bridge)
            return;
        const auto model = bridge->ComponentModel();
        if (!model)
            return;
        request(*tracer, model->DDWorkerDB());
    });
}

void CTraceObj::requestStackBreak(std::int32_t stackLevel) noexcept {
    requestBreak([&](IDDExternalTracer& tracer, const std::shared_ptr<IDDWorkerDB>& db) {
        tracer.TraceStackBreak(stackLevel, db);
    });
}

} // namespace lib
