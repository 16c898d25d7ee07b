#pragma once

#include "platform/ui/Twips.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPaintEvent;
class QResizeEvent;
class QTabBar;

namespace ctrl {

/// The container's tab strip: a row of tabs over a framed client area. The strip draws only the
/// tabs and the frame; the container lays its views over the client area as its own children,
/// so the strip knows nothing of them. Each tab has a key (unique; keys compare without regard
/// to case), a tag and a caption. Owned by its Qt parent, the container's window.
class TabStrip final : public QWidget {
public:
    explicit TabStrip(QWidget* parent);

    int count() const;
    bool contains(const std::string& key) const;

    /// Appends a tab with `key`, an empty caption and an empty tag. Raises ComError
    /// kDuplicateKey when a tab has that key already.
    void Add(const std::string& key);
    /// Removes the tab with `key`. Raises ComError kInvalidProcedureCall when there is none, as
    /// do the other members that take a key.
    void Remove(const std::string& key);
    /// Removes every tab.
    void Clear();

    /// The key of the tab at `index` (0 for the first); kSubscriptOutOfRange outside the tabs.
    std::string Key(int index) const;
    std::string Tag(const std::string& key) const;
    void SetTag(const std::string& key, const std::string& tag);
    std::string Caption(const std::string& key) const;
    void SetCaption(const std::string& key, const std::string& caption);

    /// The key of the selected tab; nullopt when the strip holds none.
    std::optional<std::string> SelectedKey() const;
    void Select(const std::string& key);

    /// The area inside the frame below the tab row, in twips of the parent's client area. Its
    /// width and height go below 0 when the strip is smaller than its tab row and frame, so that
    /// the strip's size minus the client area's size is always the room the decoration takes.
    platform::ui::TwipsRect ClientArea() const;

    /// `handler` runs whenever the user or Select() changes the selected tab; adding and removing
    /// tabs does not run it, although the selection may move.
    void setClickHandler(std::function<void()> handler);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int indexOf(const std::string& key) const;
    int require(const std::string& key) const;

    QTabBar* m_bar;
    int m_rowHeight;
    std::function<void()> m_onClick;
};

} // namespace ctrl
