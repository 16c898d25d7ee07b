#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frame {

/// What the DTMs told the frame through its FDT calls while somebody listened (see
/// FdtFrame::listen()), as the frame's handlers read it when each call came: typed facts in the
/// order they came, never read back from the frame's call log. What the frame saves and says
/// after a transfer, a parameter document or a verification rests on them.
class DtmNotices {
public:
    /// A value the device took, as an audit-trail event of the device tells it: the variable's
    /// label, its display and its unit (empty without one).
    struct ValueTaken {
        std::string label;
        std::string display;
        std::string unit;

        /// "LABEL = DISPLAY UNIT".
        std::string text() const;
        bool operator==(const ValueTaken&) const = default;
    };
    /// An error message (IDtmEvents::OnErrorMessage): its text.
    struct ErrorMessage {
        std::string text;
    };
    /// A dialog the DTM showed the frame's user: its title and text, and whether it was
    /// answered with Cancel.
    struct Dialog {
        std::string text;
        bool cancelled = false;
    };
    /// The end of a request of the frame (an upload, a download, an invoked function) and its
    /// result.
    struct JobEnd {
        std::string invokeId;
        bool success = false;
    };
    using Notice = std::variant<ValueTaken, ErrorMessage, Dialog, JobEnd>;

    void add(Notice notice) { m_notices.push_back(std::move(notice)); }
    /// Every notice, in the order the calls came.
    const std::vector<Notice>& all() const noexcept { return m_notices; }
    /// The values the device took, in order.
    std::vector<ValueTaken> valuesTaken() const;
    /// The texts of the error messages, in order.
    std::vector<std::string> errorMessages() const;
    /// The result of the request `invokeId`; nullopt while it has not ended.
    std::optional<bool> jobEnd(std::string_view invokeId) const;

    /// The values an audit-trail event document `document` says the device took: one for each
    /// variable event of the origin "Device". Nothing for another document, or one that cannot
    /// be read.
    static std::vector<ValueTaken> valuesTakenIn(const std::string& document);

private:
    std::vector<Notice> m_notices;
};

} // namespace frame
