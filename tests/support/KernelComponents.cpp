#include "tests/support/KernelComponents.h"

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"

namespace testsupport {

void wireKernel(const std::shared_ptr<KernelComponents>& set,
                const std::shared_ptr<lib::CHARTKernel>& kernel,
                const std::shared_ptr<lib::CDDWorkerDB>& db,
                const std::shared_ptr<RecordingGuiBridge>& gui) {
    set->kernel = kernel;
    set->db = db;
    set->gui = gui;
    kernel->SetComponentModel(set);
    db->SetComponentModel(set);
    gui->SetComponentModel(set);
    if (const auto channel = set->HARTComm())
        channel->SetComponentModel(set);
}

void startKernel(const std::shared_ptr<KernelComponents>& set,
                 const std::shared_ptr<lib::CHARTKernel>& kernel,
                 const std::shared_ptr<lib::CDDWorkerDB>& db,
                 const std::shared_ptr<RecordingGuiBridge>& gui,
                 const std::string& dataModelClass) {
    wireKernel(set, kernel, db, gui);
    kernel->InitializeDB(dataModelClass);
    gui->traceLog->clear();
}

} // namespace testsupport
