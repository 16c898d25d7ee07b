#pragma once

#include "tests/support/InMemoryWorkerDB.h"
#include "tests/support/RecordingBuiltinLib.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleDDComponents.h"
#include "tests/support/SampleDDKernel.h"

#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/IDDDataModel.h"

#include <memory>
#include <string>

namespace testsupport {

/// The sample DD (of `ddClass`, in the variant selected when it is made) created by ProgID
/// (registry + dlopen) and initialised into the in-memory doubles with the Init members in the
/// order the kernel calls them. Kernel, component set and worker database are wired to each
/// other; method runs record into `script`.
class SampleDDSet {
public:
    explicit SampleDDSet(const std::string& ddClass = kSampleDDClass);

    SampleDDRegistry registry;
    std::shared_ptr<platform::hart::IDDDataModel> model;
    std::shared_ptr<InMemoryWorkerDB> workerDB = std::make_shared<InMemoryWorkerDB>();
    std::shared_ptr<RecordingBuiltinLib::Script> script =
        std::make_shared<RecordingBuiltinLib::Script>();
    std::shared_ptr<SampleDDComponents> components;
    std::shared_ptr<SampleDDKernel> kernel;
    platform::hart::DDObjectCollection commands;
    platform::hart::DDObjectCollection relations;
};

} // namespace testsupport
