#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace frame {

class FdtFrame;

/// For its lifetime, words the DTM's notices that an upload replaced a change not yet written
/// to the device ("LABEL (NAME) = VALUE, not yet written to the device, is replaced by the
/// device's value VALUE") for a command that keeps the instance file as it was: the upload
/// replaces the change only in the DTM's copy, which the command does not save, and what the
/// command shows is the device's value. Such a notice on the messages of `frame` becomes
/// `prefix`, the change, ", not yet written to the device, ", `instead` and the device's value
/// ("stays in the instance file and is not shown: the read shows the device's value"); every
/// other message passes as it comes, a line unfinished (a question waiting for its answer)
/// included. Made for one transfer of the command, on the stack; the frame's messages are
/// restored when it ends.
class KeptChangeNotices : private std::streambuf {
public:
    KeptChangeNotices(FdtFrame& frame, std::string prefix, std::string instead);
    ~KeptChangeNotices() override;
    KeptChangeNotices(const KeptChangeNotices&) = delete;
    KeptChangeNotices& operator=(const KeptChangeNotices&) = delete;

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    /// Passes or words the line held so far.
    void pass();

    FdtFrame& m_frame;
    std::ostream* m_messages;
    std::string m_prefix;
    std::string m_instead;
    std::string m_line;
    std::ostream m_stream;
};

} // namespace frame
