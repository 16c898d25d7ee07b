#include "frame/Console.h"

#include <unistd.h>

namespace frame {

namespace {

/// Back to the start of the line, and the line erased from there.
constexpr std::string_view kEraseLine = "\r\x1b[K";

std::string shownProgress(std::string_view title, int percent) {
    // Some titles end in a colon of their own.
    while (!title.empty() && (title.back() == ':' || title.back() == ' '))
        title.remove_suffix(1);
    std::string text(title);
    if (percent >= 0)
        text += ": " + std::to_string(percent) + "%";
    return text;
}

} // namespace

Console::Console(std::ostream& err, Mode mode) : m_err(err), m_mode(mode), m_stream(this) {}

Console::~Console() {
    clearLine();
}

Console::Mode Console::modeFor(int fd, bool quiet) {
    if (quiet)
        return Mode::Quiet;
    return ::isatty(fd) == 1 ? Mode::Terminal : Mode::Lines;
}

void Console::progress(std::string_view title, int percent) {
    if (m_mode == Mode::Quiet)
        return;
    percent = percent > 100 ? 100 : percent;
    const bool newPhase = m_percent == -2 || title != m_title;
    if (!newPhase && percent <= m_percent) {
        // Nothing moved, or a DTM went back: the line shows what was reached. A redraw is still
        // due when a message took the line away meanwhile.
        if (m_mode == Mode::Terminal && !m_drawn)
            draw(shownProgress(m_title, m_percent));
        return;
    }
    m_title = std::string(title);
    m_percent = percent;
    if (m_mode == Mode::Terminal) {
        draw(shownProgress(m_title, m_percent));
        return;
    }
    // One line per phase and per tenth passed, so that a log of a long job stays short.
    if (newPhase || (percent >= 0 && percent / 10 > m_printed / 10)) {
        m_printed = percent;
        m_err << shownProgress(m_title, m_percent) << "\n";
    }
}

void Console::endProgress() {
    clearLine();
    m_title.clear();
    m_percent = -2;
    m_printed = -2;
}

void Console::draw(const std::string& text) {
    m_err << kEraseLine << text << std::flush;
    m_drawn = true;
}

void Console::clearLine() {
    if (!m_drawn)
        return;
    m_err << kEraseLine << std::flush;
    m_drawn = false;
}

int Console::overflow(int c) {
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    clearLine();
    m_err.put(static_cast<char>(c));
    return c;
}

std::streamsize Console::xsputn(const char* text, std::streamsize count) {
    if (count > 0)
        clearLine();
    m_err.write(text, count);
    return count;
}

int Console::sync() {
    m_err.flush();
    return 0;
}

} // namespace frame
