#include "Lib/kernel/KernelTraceScope.h"

#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/CTraceObj.h"
#include "Lib/common/PlatformNames.h"

#include <typeinfo>

namespace lib {

KernelTraceScope::KernelTraceScope(std::shared_ptr<platform::hart::IDDDebugTracer> tracer,
                                   std::string_view name)
    : m_tracer(std::move(tracer)), m_name(name) {
    m_infoLevel = m_tracer->TraceInfoLevel();
    // Exact type: a class derived from it may want its calls as they are.
    const auto& object = *m_tracer;
    if (typeid(object) == typeid(CTraceObj)) {
        m_stackWriter = static_cast<CTraceObj*>(m_tracer.get());
        m_stackWriter->AddStack("[ ", m_name);
        return;
    }
    m_tracer->AddStack(std::string("[ ").append(m_name));
}

KernelTraceScope::KernelTraceScope(std::shared_ptr<CallStack> stack, std::int32_t infoLevel,
                                   std::string_view name)
    : m_stack(std::move(stack)), m_name(name), m_infoLevel(infoLevel), m_textHeard(false) {
    m_slot = m_stack->open("[ ", m_name);
}

KernelTraceScope::~KernelTraceScope() {
    // What the trace object's end does: an entry an error left open goes into the one below.
    if (m_stack)
        ignoreErrors([&] { m_stack->foldFrom(m_slot); });
}

void KernelTraceScope::Line(const std::string& text) {
    if (!m_open)
        return;
    if (m_stack)
        m_stack->writeLine(m_slot, [&](std::string& line) { line.append(text); });
    else if (m_stackWriter)
        m_stackWriter->TraceStackWritten([&](std::string& line) { line.append(text); });
    else
        m_tracer->TraceStack(text);
}

void KernelTraceScope::Break() {
    // An empty line asks a tracer for a break; in the stack alone it leaves nothing.
    if (!m_stack)
        Line(std::string());
}

void KernelTraceScope::ResultNothing() {
    Line("<Result = Nothing ");
}

void KernelTraceScope::Text(std::int32_t level, const std::string& text) {
    if (m_tracer)
        m_tracer->TraceText(level, text);
}

bool KernelTraceScope::TextHeard() {
    if (!m_textHeard) {
        bool heard = true;
        // Exact types: the question is asked for every kernel call, and a class derived from
        // either is simply assumed to listen.
        const auto& tracer = *m_tracer;
        if (typeid(tracer) == typeid(CTraceObj)) {
            const auto& external = static_cast<const CTraceObj&>(tracer).ExternalTracer();
            const CExtTraceConn* connection = nullptr;
            if (const auto* listener = external.get();
                listener && typeid(*listener) == typeid(CExtTraceConn))
                connection = static_cast<const CExtTraceConn*>(listener);
            // A connection never connects later, so an unconnected one stays deaf.
            heard = external && (!connection || connection->CheckConnection());
        }
        m_textHeard = heard;
    }
    return *m_textHeard;
}

void KernelTraceScope::Exit(std::string_view exitText) {
    if (!m_open)
        return;
    m_open = false;
    if (m_stack) {
        m_stack->removeFrom(m_slot);
        m_slot = {};
        return;
    }
    // Most sessions run without a tracer: then the closing text is not even built.
    std::string text;
    if (TextHeard())
        text.append("] ").append(exitText);
    m_tracer->ReleaseStack(text);
}

void KernelTraceScope::Exit(int number) {
    if (!m_open)
        return;
    if (!TextHeard()) {
        Exit(std::string_view());
        return;
    }
    Exit(std::string(m_name) + ": Exit(" + std::to_string(number) + ")");
}

} // namespace lib
