/*
 * Asks for message box answers without showing a window. With no handler installed, a box answers
 * with its default button at once; an installed handler gets the title, text and style and decides
 * the answer.
 */
#include "platform/win/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using platform::win::MessageBox;
namespace win = platform::win;

TEST(MessageBox, DefaultAnswersTheDefaultButton) {
    // The default button is chosen by position: the second of abort, retry and ignore is retry.
    // With no such flag it is the first, and icon flags change nothing.
    const struct {
        int style;
        int answer;
    } cases[] = {
        {win::MB_OK | win::MB_ICONINFORMATION, win::IDOK},
        {win::MB_OKCANCEL | win::MB_DEFBUTTON2, win::IDCANCEL},
        {win::MB_YESNO, win::IDYES},
        {win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION, win::IDNO},
        {win::MB_YESNOCANCEL | win::MB_DEFBUTTON3, win::IDCANCEL},
        {win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON2, win::IDRETRY},
        {win::MB_RETRYCANCEL, win::IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MessageBox::defaultAnswer(c.style), c.answer);
        EXPECT_EQ(MessageBox::show("title", "text", c.style), c.answer);
    }
}

TEST(MessageBox, AnInstalledHandlerShowsTheBoxUntilReplaced) {
    std::string seen;
    const auto previous =
        MessageBox::setHandler([&](const std::string& title, const std::string& text, int style) {
            seen = title + "|" + text + "|" + std::to_string(style);
            return win::IDNO;
        });
    EXPECT_EQ(MessageBox::show("T", "hello", win::MB_YESNO), win::IDNO);
    EXPECT_EQ(seen, "T|hello|4");
    // The handler outlives this scope unless it is replaced, and it refers to the local string, so
    // the previous one must go back before the test ends.
    MessageBox::setHandler(previous);
    EXPECT_EQ(MessageBox::show("T", "again", win::MB_YESNO), win::IDYES);
    // An unchanged record shows that the second box did not reach the old handler.
    EXPECT_EQ(seen, "T|hello|4");
}

} // namespace
