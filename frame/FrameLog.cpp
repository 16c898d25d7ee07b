#include "frame/FrameLog.h"

#include <algorithm>
#include <cctype>

namespace frame {

namespace {

constexpr std::size_t kShownLength = 240;

bool looksNumeric(std::string_view text) {
    if (text == "true" || text == "false")
        return true;
    if (text.empty())
        return false;
    const auto digits = text.front() == '-' ? text.substr(1) : text;
    return !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                          [](unsigned char c) { return std::isdigit(c) != 0; });
}

/// A text as one readable item of a line: quoted, control characters escaped, a document cut
/// to its start with its length.
std::string shown(std::string_view text) {
    if (looksNumeric(text))
        return std::string(text);
    const bool cut = text.size() > kShownLength + 20;
    const auto part = cut ? text.substr(0, kShownLength) : text;
    std::string out = "\"";
    for (const char c : part) {
        if (c == '\n' || c == '\r' || c == '\t')
            out += ' ';
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    out += cut ? "...\" (" + std::to_string(text.size()) + " bytes)" : "\"";
    return out;
}

} // namespace

std::string FrameCall::text() const {
    std::string line = "[" + systemTag + "] " + interface + "." + member + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line += (i > 0 ? ", " : "") + shown(arguments[i]);
    line += ")";
    if (raised)
        line += " raised " + shown(answer);
    else if (!answer.empty())
        line += " -> " + shown(answer);
    return line;
}

void FrameLog::add(FrameCall call) {
    if (m_echo)
        *m_echo << call.text() << "\n";
    m_calls.push_back(std::move(call));
}

std::vector<FrameCall> FrameLog::callsOf(std::string_view member) const {
    std::vector<FrameCall> found;
    for (const auto& call : m_calls)
        if (call.member == member)
            found.push_back(call);
    return found;
}

std::size_t FrameLog::count(std::string_view member) const {
    return static_cast<std::size_t>(std::count_if(
        m_calls.begin(), m_calls.end(), [&](const FrameCall& c) { return c.member == member; }));
}

std::vector<std::string> FrameLog::members() const {
    std::vector<std::string> names;
    names.reserve(m_calls.size());
    for (const auto& call : m_calls)
        names.push_back(call.member);
    return names;
}

} // namespace frame
