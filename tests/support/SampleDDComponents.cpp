/*
 * Answers a data model's requests for its kernel, worker database and builtins from the doubles
 * handed to it. The kernel is held weakly, so whoever builds the pair must keep it alive.
 */
#include "tests/support/SampleDDComponents.h"

#include "tests/support/InMemoryWorkerDB.h"

#include "platform/hart/IDDKernel.h"

namespace testsupport {

SampleDDComponents::SampleDDComponents(std::shared_ptr<InMemoryWorkerDB> workerDB,
                                       std::shared_ptr<RecordingBuiltinLib::Script> script)
    : m_workerDB(std::move(workerDB)), m_script(std::move(script)) {}

std::shared_ptr<platform::hart::IDDKernel> SampleDDComponents::DDKernel() {
    // Null until setKernel has run and again once the kernel's last owner is gone.
    return m_kernel.lock();
}

std::shared_ptr<platform::hart::IDDKernel> SampleDDComponents::DDKernelExtension() {
    return m_kernel.lock();
}

std::shared_ptr<platform::hart::IDDBuiltinLib>
SampleDDComponents::DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                                 const std::string& CurrentMethodName) {
    // A fresh object keeps each run's object and method name apart, while the shared script
    // collects what the runs record.
    auto builtins = std::make_shared<RecordingBuiltinLib>(m_script);
    builtins->Initialize(CurrentObject, CurrentMethodName);
    return builtins;
}

std::shared_ptr<platform::hart::IDDWorkerDB> SampleDDComponents::DDWorkerDB() {
    return m_workerDB;
}

} // namespace testsupport
