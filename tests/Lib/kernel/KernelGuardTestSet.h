#pragma once

#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/StubComponents.h"
#include "tests/support/StubKernel.h"
#include "tests/support/StubWorkerDB.h"

#include "platform/com/ComError.h"
#include "platform/hart/DDVariable.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// A kernel that records the members it was asked and answers a few of them; every other member
/// raises the stub's E_NOTIMPL naming itself, which a guard must trap like any kernel error.
/// `failure` makes the answering members raise it too.
class RecordingKernel : public StubKernel {
public:
    std::vector<std::string> calls;
    std::optional<platform::com::ComError> failure;
    bool variableValid = true;

    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& definition) override {
        record("GetVariable " + definition.Name());
        platform::hart::DDVariable variable(definition);
        variable.SetValid(variableValid);
        return variable;
    }
    void AsyncReadVariable(const platform::hart::DDObjectRef& definition) override {
        record("AsyncReadVariable " + definition.Name());
    }
    void AsyncExecuteCommandStart(
        const std::shared_ptr<platform::hart::DDTransactionDef>& trans) override {
        record("AsyncExecuteCommandStart " + trans->Command().Definition().Name());
    }
    void AsyncExecuteCommandEnd(
        const std::shared_ptr<platform::hart::DDTransactionDef>& trans) override {
        record("AsyncExecuteCommandEnd " + trans->Command().Definition().Name());
    }
    void ExecuteMethod(const platform::hart::DDObjectRef& method, platform::hart::WorkerDBEntry&,
                       bool& inAbort) override {
        record("ExecuteMethod " + method.Name());
        inAbort = true;
    }
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const platform::hart::DDObjectRef& definition) override {
        record("CalculateVariableType " + definition.Name());
        return platform::hart::DDVariable(definition);
    }
    bool GetVariableValidity(const platform::hart::DDObjectRef& definition) override {
        record("GetVariableValidity " + definition.Name());
        return true;
    }

private:
    void record(std::string call) {
        calls.push_back(std::move(call));
        if (failure)
            throw *failure;
    }
};

/// A worker database that counts the resets of its recursion flags, or raises on them.
class CountingWorkerDB : public StubWorkerDB {
public:
    int resets = 0;
    bool failReset = false;
    void ResetInRecursionFlags() override {
        if (failReset)
            throw platform::com::ComError(platform::com::E_FAIL, "CountingWorkerDB",
                                          "reset failed");
        ++resets;
    }
};

/// A component set that hands out the parts a guard asks for; a part may be left out.
class GuardTestComponents : public StubComponents {
public:
    std::shared_ptr<platform::hart::IDDKernel> kernel;
    std::shared_ptr<platform::hart::IDDWorkerDB> workerDB;
    std::shared_ptr<platform::hart::IDDDTMGUI> gui;

    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return kernel; }
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return workerDB; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return gui; }
};

} // namespace testsupport
