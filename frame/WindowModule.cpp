#include "frame/WindowModule.h"

#include "frame/Commands.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

namespace frame {

namespace {

const FrameCommand& loadOpenCommand() {
    return loadWindowModule()->openCommand();
}

const FrameCommand kOpenInModule{"open",
                                 "open the DTM's user interface of a function in a window",
                                 {},
                                 nullptr,
                                 /*question=*/false,
                                 /*usesInstance=*/true,
                                 loadOpenCommand};

} // namespace

std::shared_ptr<WindowModule> loadWindowModule() {
    return platform::com::CreateObjectAs<WindowModule>(WindowModule::kProgId);
}

const FrameCommand& openInModule() {
    return kOpenInModule;
}

OffscreenWindows::OffscreenWindows() = default;

OffscreenWindows::~OffscreenWindows() = default;

std::unique_ptr<OffscreenWindow>
OffscreenWindows::newWindow(std::shared_ptr<FdtFrame> frame,
                            std::shared_ptr<platform::fdt::IDtm> dtm, std::string& problem) {
    try {
        if (!m_module) {
            auto module = loadWindowModule();
            m_application = module->startOffscreen();
            m_module = std::move(module);
        }
        return m_module->offscreenWindow(std::move(frame), std::move(dtm));
    } catch (const platform::com::ComError& error) {
        problem = error.description();
        return nullptr;
    }
}

} // namespace frame
