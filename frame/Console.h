#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace frame {

/// What the tool shows its user on stderr while it works: the DTM's progress, the frame's notes
/// and every message. Owned by the run of the tool; the frame and the commands write to stream().
///
/// Progress comes in phases, each named by its title. On a terminal it is one line, redrawn in
/// place with the phase's title and percent and cleared at the end; anything else written
/// meanwhile first clears that line, so that a message never lands inside it. Elsewhere (a pipe,
/// a file) it is one line when a phase begins and one each time it passes a tenth. Within a
/// phase the percent never goes back: a DTM that reports a lower one is not shown. Quiet shows no
/// progress at all.
class Console : private std::streambuf {
public:
    enum class Mode { Terminal, Lines, Quiet };

    Console(std::ostream& err, Mode mode);
    /// Clears a progress line still drawn.
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// The stream for messages: what is written here reaches `err` after the progress line.
    std::ostream& stream() noexcept { return m_stream; }
    /// Shows the progress of the phase `title`: `percent` from 0 to 100, or below 0 for a phase
    /// without a measure (a connect being tried, say).
    void progress(std::string_view title, int percent);
    /// The progress is over: the line is cleared, and the next progress starts a new phase even
    /// under the same title.
    void endProgress();

    /// The mode for `fd`: a terminal, unless `quiet`, when it is one.
    static Mode modeFor(int fd, bool quiet);

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
    void clearLine();
    void draw(const std::string& text);

    std::ostream& m_err;
    Mode m_mode;
    std::ostream m_stream;
    /// The phase shown, and its percent; -2 when none is.
    std::string m_title;
    int m_percent = -2;
    /// The percent of the last line printed for the phase (Lines).
    int m_printed = -2;
    /// A progress line stands on the terminal.
    bool m_drawn = false;
};

} // namespace frame
