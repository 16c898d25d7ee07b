#pragma once

#include "platform/win/MessageBox.h"

#include <string>
#include <vector>

namespace testsupport {

/// Records every message box instead of showing it, for its own lifetime; each box answers OK.
class RecordedMessageBoxes {
public:
    struct Box {
        std::string title, text;
        int style;
    };
    RecordedMessageBoxes()
        : m_previous(platform::win::MessageBox::setHandler(
              [this](const std::string& title, const std::string& text, int style) {
                  boxes.push_back({title, text, style});
                  return platform::win::IDOK;
              })) {}
    ~RecordedMessageBoxes() { platform::win::MessageBox::setHandler(m_previous); }
    RecordedMessageBoxes(const RecordedMessageBoxes&) = delete;
    RecordedMessageBoxes& operator=(const RecordedMessageBoxes&) = delete;

    std::vector<Box> boxes;

private:
    platform::win::MessageBox::Handler m_previous;
};

} // namespace testsupport
