#pragma once

#include "tests/support/RecordingBuiltinLib.h"

#include "tests/support/StubComponents.h"

#include <memory>

namespace testsupport {

class InMemoryWorkerDB;

/// A component set for running a DD data model in tests: it hands out an in-memory worker
/// database, the kernel double it is given, and a new recording builtin object per method run
/// (all sharing one script). The job members (upload, download, GUI, channel) stay stubbed.
class SampleDDComponents : public StubComponents {
public:
    SampleDDComponents(std::shared_ptr<InMemoryWorkerDB> workerDB,
                       std::shared_ptr<RecordingBuiltinLib::Script> script);

    void setKernel(std::shared_ptr<platform::hart::IDDKernel> kernel) {
        m_kernel = std::move(kernel);
    }

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override;
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override;
    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override;
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override;

private:
    std::shared_ptr<InMemoryWorkerDB> m_workerDB;
    std::shared_ptr<RecordingBuiltinLib::Script> m_script;
    std::weak_ptr<platform::hart::IDDKernel> m_kernel;
};

} // namespace testsupport
