#pragma once

#include "Ctrl/PlatformNames.h"

#include <QPushButton>

#include <cstdint>
#include <string>
#include <string_view>

namespace ctrl {

/// A button of a page, in the page's button row. A new button is hidden until its host shows
/// it, so that a host adds and sets up all its buttons before any is seen. The default button is
/// drawn as such. Owned by its page.
class DisplayButton final : public QPushButton {
public:
    DisplayButton(std::string_view key, std::string_view caption, QWidget* parent);

    /// The button's key.
    std::string Name() const;
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    /// A number the host gives the button; the button keeps it.
    const Variant& Value() const { return m_value; }
    void SetValue(Variant value) { m_value = std::move(value); }
    /// Whatever the host keeps with the button.
    const Variant& Tag() const { return m_tag; }
    void SetTag(Variant tag) { m_tag = std::move(tag); }
    bool Default() const { return isDefault(); }
    void SetDefault(bool value) { setDefault(value); }
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

private:
    Variant m_value;
    Variant m_tag;
};

} // namespace ctrl
