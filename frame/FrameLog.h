#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

/// One call a DTM made on the frame: a container call, a notice, a dialog or a request on the
/// frame's communication channel.
struct FrameCall {
    std::string systemTag;              ///< the instance whose container or channel took the call
    std::string interface;              ///< "IDtmEvents"
    std::string member;                 ///< "OnProgress"
    std::vector<std::string> arguments; ///< as given, in order, as texts
    std::string answer;                 ///< what the frame answered; empty for none
    bool raised = false;                ///< the frame failed the call; `answer` says why
    bool cancelled = false;             ///< a dialog the frame answered with Cancel

    /// One line: "[PT-101] IDtmEvents.OnProgress("PT-101", "Upload", 50, true) -> true". Long or
    /// multi-line texts (documents) are cut to their start and their length.
    std::string text() const;
};

/// The frame's ordered record of every call the DTMs made on it. Tests read it; the frame host
/// can also print each call as it comes (`fdtframe --events`).
class FrameLog {
public:
    void add(FrameCall call);
    /// Prints every call added from now on as one line on `out`; nullptr stops it. The stream
    /// must outlive the log or be unset first.
    void echoTo(std::ostream* out) { m_echo = out; }

    const std::vector<FrameCall>& calls() const noexcept { return m_calls; }
    /// The calls of one member ("OnProgress"), in order.
    std::vector<FrameCall> callsOf(std::string_view member) const;
    std::size_t count(std::string_view member) const;
    /// The members called, in order ("LockDataSet", "OnProgress", ...).
    std::vector<std::string> members() const;
    void clear() { m_calls.clear(); }

private:
    std::vector<FrameCall> m_calls;
    std::ostream* m_echo = nullptr;
};

} // namespace frame
