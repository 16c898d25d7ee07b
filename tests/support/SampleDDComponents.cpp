#include "tests/support/SampleDDComponents.h"

#include "tests/support/InMemoryWorkerDB.h"

#include "platform/com/ComError.h"
#include "platform/hart/IDDKernel.h"

namespace testsupport {

namespace {

[[noreturn]] void notHere(const char* member) {
    throw platform::com::ComError(platform::com::E_NOTIMPL, "SampleDDComponents",
                                  std::string(member) + " is not part of this double");
}

} // namespace

SampleDDComponents::SampleDDComponents(std::shared_ptr<InMemoryWorkerDB> workerDB,
                                       std::shared_ptr<RecordingBuiltinLib::Script> script)
    : m_workerDB(std::move(workerDB)), m_script(std::move(script)) {}

std::shared_ptr<platform::hart::IDDKernel> SampleDDComponents::DDKernel() {
    return m_kernel.lock();
}

std::shared_ptr<platform::hart::IDDKernel> SampleDDComponents::DDKernelExtension() {
    return m_kernel.lock();
}

std::shared_ptr<platform::hart::KernelInformation> SampleDDComponents::KernelInformation() {
    notHere("KernelInformation");
}

std::shared_ptr<platform::hart::IDDBuiltinLib>
SampleDDComponents::DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                                 const std::string& CurrentMethodName) {
    auto builtins = std::make_shared<RecordingBuiltinLib>(m_script);
    builtins->Initialize(CurrentObject, CurrentMethodName);
    return builtins;
}

std::shared_ptr<platform::hart::IDDWorkerDB> SampleDDComponents::DDWorkerDB() {
    return m_workerDB;
}

std::shared_ptr<platform::hart::IDDDTMGUI> SampleDDComponents::DDGUI() {
    notHere("DDGUI");
}

std::shared_ptr<platform::hart::IDDCommWrapper> SampleDDComponents::HARTComm() {
    notHere("HARTComm");
}

void SampleDDComponents::Upload(const std::optional<platform::hart::DDObjectRef>&) {
    notHere("Upload");
}

void SampleDDComponents::Download(const std::optional<platform::hart::DDObjectRef>&) {
    notHere("Download");
}

void SampleDDComponents::WriteChanges() {
    notHere("WriteChanges");
}

} // namespace testsupport
