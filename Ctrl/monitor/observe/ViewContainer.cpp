#include "Ctrl/monitor/observe/ViewContainer.h"

#include "Ctrl/PlatformNames.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "Lib/common/interfaces/IGuiManager.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/ui/Control.h"

#include <QWidget>

namespace ctrl::ViewContainer {

namespace {

std::shared_ptr<platform::ui::Control> parentOf(const QWidget* view) {
    return platform::ui::Control::ofWindow(view ? view->parentWidget() : nullptr);
}

} // namespace

std::shared_ptr<platform::hart::IDDComponents> ComponentSet(const QWidget* view) {
    std::shared_ptr<platform::hart::IDDComponents> set;
    ignoreErrors([&] {
        if (const auto container = std::dynamic_pointer_cast<lib::IGuiContainer>(parentOf(view)))
            set = container->GetComponentModel(true);
    });
    return set;
}

std::optional<std::string> ParentLanguage(const QWidget* view) {
    std::optional<std::string> language;
    ignoreErrors([&] {
        if (const auto parent =
                std::dynamic_pointer_cast<platform::hart::IDDDTMGUI>(parentOf(view)))
            language = parent->LanguageID();
    });
    return language;
}

void ObservedDataChanged(const std::shared_ptr<platform::hart::IDDComponents>& set) {
    ignoreErrors([&] {
        const auto kernel = set ? set->DDKernel() : nullptr;
        const auto model = kernel ? kernel->ComponentModel() : nullptr;
        if (const auto manager =
                std::dynamic_pointer_cast<lib::IGuiManager>(model ? model->DDGUI() : nullptr))
            manager->ObservedDataChangeEvent();
    });
}

} // namespace ctrl::ViewContainer
