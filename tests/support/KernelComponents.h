#pragma once

#include "tests/support/QuietChannel.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"

#include "platform/hart/IDDErrorHandler.h"

#include <memory>
#include <string>

namespace lib {
class CDDWorkerDB;
class CHARTKernel;
} // namespace lib

namespace testsupport {

/// A recording bridge that, like the real one, asks the installed error handler first.
class HandlerAwareGuiBridge : public RecordingGuiBridge {
public:
    void ObjectError(const platform::hart::WorkerDBEntry& object, std::int32_t itemIndex) override {
        if (const auto handler = ErrorHandler())
            handler->ObjectError(object, itemIndex);
        RecordingGuiBridge::ObjectError(object, itemIndex);
    }
};

/// A component set for the real kernel under test: it hands out the kernel (raw and as guard),
/// the worker database and the GUI bridge it is given, a command channel (by default one that
/// emulates, so that the kernel reads nothing from a device), no DD library information unless
/// given, and a recording builtin object per method run (all sharing `script`).
class KernelComponents : public StubComponents {
public:
    std::shared_ptr<platform::hart::IDDKernel> kernel;
    std::shared_ptr<platform::hart::IDDWorkerDB> db;
    std::shared_ptr<platform::hart::IDDDTMGUI> gui;
    std::shared_ptr<platform::hart::IDDCommWrapper> channel =
        std::make_shared<QuietChannel>(/*emulating=*/true);
    std::shared_ptr<platform::hart::KernelInformation> information;
    std::shared_ptr<RecordingBuiltinLib::Script> script =
        std::make_shared<RecordingBuiltinLib::Script>();

    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override {
        auto builtins = std::make_shared<RecordingBuiltinLib>(script);
        builtins->Initialize(CurrentObject, CurrentMethodName);
        return builtins;
    }
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override { return kernel; }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return information;
    }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return db; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override { return channel; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

/// Puts `kernel`, `db` and `gui` into `set` and gives each of them, and the set's command
/// channel, the set as its component set.
void wireKernel(const std::shared_ptr<KernelComponents>& set,
                const std::shared_ptr<lib::CHARTKernel>& kernel,
                const std::shared_ptr<lib::CDDWorkerDB>& db,
                const std::shared_ptr<RecordingGuiBridge>& gui);

/// wireKernel, then the kernel fills the database from the DD data model `dataModelClass`
/// (created by ProgID); what the start traced is cleared from the bridge's log.
void startKernel(const std::shared_ptr<KernelComponents>& set,
                 const std::shared_ptr<lib::CHARTKernel>& kernel,
                 const std::shared_ptr<lib::CDDWorkerDB>& db,
                 const std::shared_ptr<RecordingGuiBridge>& gui, const std::string& dataModelClass);

} // namespace testsupport
