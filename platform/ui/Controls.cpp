#include "platform/ui/Controls.h"

#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/ui/Control.h"

#include <algorithm>

namespace platform::ui {

using platform::com::ComError;

Controls::Controls(QWidget& host, ScaleMode scale) : m_host(&host), m_scale(scale) {}

Controls::~Controls() = default;

std::vector<std::unique_ptr<Extender>>::const_iterator
Controls::position(std::string_view name) const {
    return std::find_if(m_controls.begin(), m_controls.end(), [&](const auto& extender) {
        return platform::com::equalsIgnoringCase(extender->Name(), name);
    });
}

Extender& Controls::Add(std::string_view progId, std::string_view name, QWidget* container) {
    if (position(name) != m_controls.end())
        throw ComError(platform::com::kDuplicateKey, "Controls",
                       "there is already a control named '" + std::string(name) + "'");
    QWidget* parent = container ? container : m_host.data();
    if (!parent)
        throw ComError(platform::com::E_UNEXPECTED, "Controls", "the host window is gone");
    auto control = platform::com::CreateObjectAs<Control>(progId);
    control->adopt(control, parent);
    control->window()->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    m_controls.push_back(std::make_unique<Extender>(std::string(name), control, m_scale));
    return *m_controls.back();
}

std::unique_ptr<Extender> Controls::take(std::string_view name) {
    const auto found = position(name);
    if (found == m_controls.end())
        return nullptr;
    const auto it = m_controls.begin() + (found - m_controls.cbegin());
    std::unique_ptr<Extender> extender = std::move(*it);
    m_controls.erase(it);
    return extender;
}

bool Controls::Remove(std::string_view name) {
    const auto extender = take(name);
    // The window keeps the object alive; the extender's reference goes with it.
    if (extender)
        delete extender->window();
    return extender != nullptr;
}

bool Controls::RemoveLater(std::string_view name) {
    const auto extender = take(name);
    if (extender)
        if (QWidget* window = extender->window()) {
            window->hide();
            window->deleteLater();
        }
    return extender != nullptr;
}

Extender* Controls::find(std::string_view name) const {
    const auto it = position(name);
    return it == m_controls.end() ? nullptr : it->get();
}

std::vector<Extender*> Controls::items() const {
    std::vector<Extender*> extenders;
    extenders.reserve(m_controls.size());
    for (const auto& extender : m_controls)
        extenders.push_back(extender.get());
    return extenders;
}

} // namespace platform::ui
