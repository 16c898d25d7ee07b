#pragma once

#include "tests/support/DeviceChannel.h"
#include "tests/support/KernelComponents.h"
#include "tests/support/SampleDD.h"

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

/// The real kernel and worker database on the sample DD (loaded by ProgID like any DD library),
/// in a component set of type `Components` with a bridge of type `Gui` and a database of type
/// `DB`. SetUp starts the kernel; a test that needs a clean data set calls restart().
template <class Components, class Gui = HandlerAwareGuiBridge, class DB = lib::CDDWorkerDB>
class SampleDDKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        startKernel(set, kernel, db, gui, std::string(kSampleDDClass) + ".DDDataModel");
    }
    void TearDown() override { kernel->SetComponentModel(nullptr); }

    /// A fresh kernel, data set and component set (and so device), started as in SetUp.
    void restart() {
        TearDown();
        kernel = std::make_shared<lib::CHARTKernel>();
        db = std::make_shared<DB>();
        set = std::make_shared<Components>();
        SetUp();
    }

    SampleDDRegistry registry;
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<DB> db = std::make_shared<DB>();
    std::shared_ptr<Gui> gui = std::make_shared<Gui>();
    std::shared_ptr<Components> set = std::make_shared<Components>();
};

/// The kernel on the sample DD whose command channel emulates: nothing goes to a device.
using EmulatingKernelTest = SampleDDKernelTest<KernelComponents>;

/// The kernel on the sample DD whose command channel reaches the simulated device.
class DeviceKernelTest : public SampleDDKernelTest<DeviceComponents> {
protected:
    devices::sim::SimHartDevice& device() { return set->device->device; }
};

} // namespace testsupport
