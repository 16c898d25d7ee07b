#include "frame/KeptChangeNotices.h"

#include "frame/FdtFrame.h"

#include <string_view>

namespace frame {

namespace {

/// The DTM's notice of a change an upload replaced, as the frame shows it: "DTM: " and the
/// change, then this, then the device's value.
constexpr std::string_view kShownBy = "DTM: ";
constexpr std::string_view kReplaced =
    ", not yet written to the device, is replaced by the device's value ";

} // namespace

KeptChangeNotices::KeptChangeNotices(FdtFrame& frame, std::string prefix, std::string instead)
    : m_frame(frame), m_messages(frame.settings().messages), m_prefix(std::move(prefix)),
      m_instead(std::move(instead)), m_stream(this) {
    if (m_messages)
        m_frame.settings().messages = &m_stream;
}

KeptChangeNotices::~KeptChangeNotices() {
    if (!m_messages)
        return;
    pass();
    m_frame.settings().messages = m_messages;
}

int KeptChangeNotices::overflow(int c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    m_line += traits_type::to_char_type(c);
    if (m_line.back() == '\n')
        pass();
    return c;
}

std::streamsize KeptChangeNotices::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i)
        overflow(traits_type::to_int_type(text[i]));
    return count;
}

int KeptChangeNotices::sync() {
    // What waits for the user (a dialog's question) is shown now, not with the line's end.
    pass();
    m_messages->flush();
    return 0;
}

void KeptChangeNotices::pass() {
    if (m_line.empty())
        return;
    const auto replaced = m_line.find(kReplaced);
    if (m_line.starts_with(kShownBy) && m_line.back() == '\n' && replaced != std::string::npos) {
        const auto change = m_line.substr(kShownBy.size(), replaced - kShownBy.size());
        const auto device = m_line.substr(replaced + kReplaced.size());
        *m_messages << m_prefix << change << ", not yet written to the device, " << m_instead << " "
                    << device;
    } else {
        *m_messages << m_line;
    }
    m_line.clear();
}

} // namespace frame
