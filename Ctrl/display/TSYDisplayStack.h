#pragma once

#include "Ctrl/PlatformNames.h"
#include "Ctrl/display/DisplayContainerEvents.h"
#include "platform/ui/Control.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QHBoxLayout;
class QStackedWidget;

namespace ctrl {

class DisplayContainer;
class TSYDisplayStackEvents;

/// The display stack: pages of display items on top of each other, of which only the top page
/// is shown, under a title line with the captions of the pages below (when the top page's title
/// style asks for it). Hosts add pages on top, reach them by number (1 the bottom page) or key,
/// and cut the stack down; the user goes back through the title line. Created by its ProgID.
///
/// Closing pages, by the host or the user, raises PageClose for each page from the top down,
/// and PageActivate for the page that comes on top when pages are left. A closed page is
/// deleted when control returns to the event loop.
class TSYDisplayStack final : public platform::ui::Control, private DisplayContainerEvents {
public:
    static constexpr std::string_view ProgID = "TSYControls.TSYDisplayStack";

    TSYDisplayStack();
    ~TSYDisplayStack() override;

    /// Puts a new page of `Key` on top (`Kind` 0 a menu page, else a dialog page) and answers
    /// it; answers nullptr, and changes nothing, when a page of that key (compared without
    /// regard to case) is on the stack.
    DisplayContainer* AddPage(std::string_view Key, std::string_view Caption, std::int32_t Kind);
    /// Page `Index` (1 the bottom page); ComError kSubscriptOutOfRange (9) when there is none.
    DisplayContainer& Page(std::int32_t Index) const;
    std::int32_t PageCount() const { return static_cast<std::int32_t>(m_pages.size()); }
    /// The number of the page of `Key`; 0 when there is none.
    std::int32_t FindPage(std::string_view Key) const;
    /// Closes pages from the top until `Count` are left (0 clears the stack); a count at or
    /// above the page count changes nothing. ComError kInvalidProcedureCall (5) for a negative
    /// count.
    void Cut(std::int32_t Count);

    /// Sends the stack's events to `sink`, held weakly; replaces an earlier sink.
    void setSink(std::weak_ptr<TSYDisplayStackEvents> sink);

private:
    // DisplayContainerEvents
    void actionClick(DisplayContainer& page, std::int32_t item) override;
    void itemLayout(DisplayContainer& page, std::int32_t item, bool action) override;
    void buttonClick(DisplayContainer& page, std::int32_t button) override;
    void itemGotFocus(DisplayContainer& page, std::int32_t& item) override;
    void itemKeyUp(DisplayContainer& page, std::int32_t& item, std::int32_t key,
                   std::int32_t shift) override;
    void itemLostFocus(DisplayContainer& page, std::int32_t item) override;
    void itemMenuClick(DisplayContainer& page, std::int32_t item, std::int32_t entry) override;
    void keyDown(DisplayContainer& page, std::int16_t& key, std::int16_t& shift) override;
    void parameterChange(DisplayContainer& page, std::int32_t item) override;
    void parameterClick(DisplayContainer& page, std::int32_t item) override;
    void parameterIcon2Click(DisplayContainer& page, std::int32_t item) override;
    void parameterStatusChange(DisplayContainer& page, std::int32_t item) override;
    void pageChanged(DisplayContainer& page) override;

    /// Closes the top pages down to `count`; the user's closes stop at a page whose listener
    /// keeps it.
    void closePages(std::int32_t count, bool byUser);
    void refreshTitle();
    std::int32_t numberOf(const DisplayContainer& page) const;

    QStackedWidget* m_stack;
    QWidget* m_title;
    QHBoxLayout* m_titleRow;
    std::vector<QPointer<DisplayContainer>> m_pages;
    std::weak_ptr<TSYDisplayStackEvents> m_sink;
};

} // namespace ctrl
