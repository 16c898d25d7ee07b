#pragma once

#include "Lib/common/CTraceObj.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/IDDDebugTracer.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {

/// The call-stack entry a kernel member opens on a fresh trace object of its set's GUI bridge:
/// "[ " + name when opened, one line per argument and result, "] " + exit text when closed.
/// A member that leaves by an error does not close its entry; the trace object folds it into
/// its caller's entry when it is dropped, so the stack stays balanced either way.
class KernelTraceScope {
public:
    /// Opens the entry on `tracer`, which must not be nullptr. `name` is kept as it is given:
    /// it must outlive the scope (the members pass their own names, which are literals).
    KernelTraceScope(std::shared_ptr<platform::hart::IDDDebugTracer> tracer, std::string_view name);
    /// Opens the entry on `stack` itself, as a trace object that passes nothing on and renders
    /// objects at `infoLevel` would (QuietTraceStack): each line goes into the stack, nobody
    /// hears a leveled text, and an entry still open when the scope ends is folded into the
    /// one below. `stack` must not be nullptr.
    KernelTraceScope(std::shared_ptr<CallStack> stack, std::int32_t infoLevel,
                     std::string_view name);
    ~KernelTraceScope();
    // Opened in place by the kernel's members: an entry has one scope.
    KernelTraceScope(const KernelTraceScope&) = delete;
    KernelTraceScope& operator=(const KernelTraceScope&) = delete;

    /// The level at which objects render their trace texts here.
    std::int32_t InfoLevel() const noexcept { return m_infoLevel; }
    /// A line of the open entry.
    void Line(const std::string& text);
    /// `label` followed by the object's trace text at the information level.
    template <class T> void Line(std::string_view label, const T& object) {
        if (!m_open)
            return;
        if constexpr (requires(std::string & out) { object.AppendTraceText(out, m_infoLevel); }) {
            // Nearly every kernel call traces a reference or an object: the line is written
            // in place where the trace object allows it.
            const auto write = [&](std::string& text) {
                text.append(label);
                object.AppendTraceText(text, m_infoLevel);
            };
            if (m_stack) {
                m_stack->writeLine(m_slot, write);
            } else if (m_stackWriter) {
                m_stackWriter->TraceStackWritten(write);
            } else {
                std::string text;
                write(text);
                Line(text);
            }
        } else {
            Line(std::string(label) + object.TraceText(m_infoLevel));
        }
    }
    /// The empty line, which lets the external tracer check for a break.
    void Break();
    /// "<Result: " + the object's trace text.
    template <class T> void Result(const T& object) { Line("<Result: ", object); }
    /// Result(object), then Exit(number). The entry goes with its last line, so the line is
    /// only built when a tracer hears it: where the lines live in the stack alone nobody reads
    /// it, and the results of the kernel's most frequent calls would cost more to write than
    /// to find.
    template <class T> void Return(const T& object, int number) {
        if (!m_stack && (!m_stackWriter || m_stackWriter->PassesOn()))
            Result(object);
        Exit(number);
    }
    /// "<Result = Nothing ".
    void ResultNothing();
    /// A leveled text that goes to the external tracer only.
    void Text(std::int32_t level, const std::string& text);
    /// The leveled text `build` answers; it is built only when a tracer can hear it, since
    /// these texts describe whole objects and most sessions run without a tracer.
    template <class Build>
    requires std::invocable<Build&>
    void Text(std::int32_t level, Build&& build) {
        if (TextHeard())
            Text(level, std::string(build()));
    }
    /// False when leveled texts reach nobody: the trace object passes them to no connected
    /// external tracer. A trace object of another kind is assumed to listen.
    bool TextHeard();
    /// Closes the entry with "] " + `exitText`; later lines are dropped. The text only goes on
    /// to a tracer that can hear it (see TextHeard): the stack keeps nothing of it.
    void Exit(std::string_view exitText);
    /// Closes the entry with "] " + the entry's name + ": Exit(n)".
    void Exit(int number);

private:
    /// Without a trace object: the stack the entry is written into, and the entry's slot.
    std::shared_ptr<CallStack> m_stack;
    CallStack::Slot m_slot;
    std::shared_ptr<platform::hart::IDDDebugTracer> m_tracer;
    /// The tracer when it is exactly a CTraceObj, which takes texts built in place.
    CTraceObj* m_stackWriter = nullptr;
    std::string_view m_name;
    std::int32_t m_infoLevel = 1;
    bool m_open = true;
    /// TextHeard's answer, found on its first use.
    std::optional<bool> m_textHeard;
};

} // namespace lib
