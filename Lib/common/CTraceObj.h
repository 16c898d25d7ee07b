#pragma once

#include "Lib/common/CallStack.h"
#include "platform/hart/IDDDebugTracer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDDTMGUI;
class IDDExternalTracer;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

class CExtTraceConn;

/// One trace scope on a GUI bridge's call stack. It opens at most one entry (AddStack), adds
/// lines to it (TraceStack), closes it with every entry above (ReleaseStack) and passes leveled
/// texts on (TraceText); each call also goes to the external tracer connection, which filters
/// it. The stack level the tracer sees is the entry's position minus 1.
///
/// An object that ends while it still holds its entry (its holder left by an error before
/// ReleaseStack) folds that entry and all above it into the entry below, so the texts of the
/// calls an error left behind reach the base entry and the bridge's next error report. The fold
/// runs in the destructor and never raises.
///
/// The bridge makes one per TraceObject request with create(); callers hold it through
/// IDDDebugTracer. It shares the bridge's stack and connection and refers to the bridge weakly.
class CTraceObj : public platform::hart::IDDDebugTracer {
public:
    static constexpr std::string_view CLSID = "{E04EE226-B356-47B7-9EF1-FAE06B6D7D83}";
    /// The id of the class interface (MainGuiClass, ExternalTracer, GetStackInformation).
    static constexpr std::string_view IID = "{4411DB52-1E68-4B67-BEEF-889114618B07}";

    /// A trace object on `stack`, without bridge or tracer and with information level 1.
    /// Raises ComError E_POINTER for a null stack.
    explicit CTraceObj(std::shared_ptr<CallStack> stack);
    ~CTraceObj() override;
    CTraceObj(const CTraceObj&) = delete;
    CTraceObj& operator=(const CTraceObj&) = delete;

    /// What a bridge's TraceObject answers: a new trace object on the bridge's `stack`, with
    /// `bridge` as MainGuiClass, `connection` as ExternalTracer (may be nullptr: then nothing is
    /// passed on) and the connection's information level.
    static std::shared_ptr<CTraceObj>
    create(std::shared_ptr<CallStack> stack,
           const std::shared_ptr<platform::hart::IDDDTMGUI>& bridge,
           const std::shared_ptr<CExtTraceConn>& connection);

    /// The bridge whose component set gives the worker database for break requests; nullptr
    /// when none was set or it has gone.
    std::shared_ptr<platform::hart::IDDDTMGUI> MainGuiClass() const { return m_mainGui.lock(); }
    void SetMainGuiClass(const std::shared_ptr<platform::hart::IDDDTMGUI>& bridge) {
        m_mainGui = bridge;
    }
    /// Where the calls are passed on; nullptr passes nothing (the stack is still kept).
    const std::shared_ptr<platform::hart::IDDExternalTracer>& ExternalTracer() const {
        return m_externalTracer;
    }
    void SetExternalTracer(std::shared_ptr<platform::hart::IDDExternalTracer> tracer) {
        m_externalTracer = std::move(tracer);
        m_tracerDeaf = false;
    }
    /// Every entry of the bridge's call stack, each preceded by CR LF.
    std::string GetStackInformation() const { return m_stack->Text(); }
    /// Whether the calls reach a tracer; when not, the lines only live in the stack.
    bool PassesOn() const noexcept { return passesOn(); }

    // IDDDebugTracer. Each method answers 0. What the tracer raises reaches the caller, except
    // in break requests, whose failures (no component set, no worker database) are ignored.
    std::int32_t TraceInfoLevel() override { return m_traceInfoLevel; }
    void SetTraceInfoLevel(std::int32_t newLevel) override { m_traceInfoLevel = newLevel; }
    /// Opens this object's entry; nothing when it holds one already.
    std::int32_t AddStack(const std::string& Text) override;
    /// Appends a line to the entry; the empty text asks the tracer for a stack break instead.
    /// Nothing without an entry.
    std::int32_t TraceStack(const std::string& Text) override;
    /// Removes the entry and every entry above it (the text is only passed on), then asks for
    /// a stack break. Nothing without an entry.
    std::int32_t ReleaseStack(const std::string& Text) override;
    /// Passes the text on unfiltered (the connection filters) and asks for a trace break.
    std::int32_t TraceText(std::int32_t Level, const std::string& Text) override;

    // The same for callers that build their texts in pieces (the kernel, at every call): when
    // no tracer hears them, the texts are written straight into the entry.
    /// AddStack(`text` + `more`).
    void AddStack(std::string_view text, std::string_view more);
    /// TraceStack with the text that `write` appends to the string it is given; a text that
    /// comes out empty asks for a stack break, as TraceStack's does.
    template <class Write> void TraceStackWritten(Write&& write) {
        if (!passesOn()) {
            // Nobody hears the break an empty line would ask for.
            m_stack->writeLine(m_slot, write);
            return;
        }
        std::string text;
        write(text);
        TraceStack(text);
    }

private:
    /// Runs `request` with the worker database of the bridge's component set; nothing when the
    /// bridge or its component set is missing. Failures are ignored.
    template <class Request> void requestBreak(Request&& request) noexcept;
    void requestStackBreak(std::int32_t stackLevel) noexcept;
    /// Whether calls are passed on at all.
    bool passesOn() const noexcept { return m_externalTracer && !m_tracerDeaf; }

    std::shared_ptr<CallStack> m_stack;
    std::weak_ptr<platform::hart::IDDDTMGUI> m_mainGui;
    std::shared_ptr<platform::hart::IDDExternalTracer> m_externalTracer;
    /// The external tracer is a connection without a tracer, which drops every call. It cannot
    /// connect later, so nothing need be built for it, above all not the break requests, which
    /// look up the bridge's worker database.
    bool m_tracerDeaf = false;
    std::int32_t m_traceInfoLevel = 1;
    CallStack::Slot m_slot;
};

} // namespace lib
