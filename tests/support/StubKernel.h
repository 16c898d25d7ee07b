/*
 * Gives tests two levels of kernel: one with the base interface alone and one that adds the
 * asynchronous menu members of the second interface. The larger class inherits the smaller, so the
 * base members are written once and behave alike in both. Which one a test derives from decides
 * whether a cast to IDDKernel2 can succeed, and so which path the code under test can take. No
 * member keeps state or calls another, and the non-void ones depend on notImplemented never
 * returning.
 */
#pragma once

#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDKernel2.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a kernel that offers IDDKernel alone: every member raises E_NOTIMPL naming
/// itself, so a test overrides the members it needs and an unexpected call fails loudly.
class StubSyncKernel : public platform::hart::IDDKernel {
public:
    // The component model is not kept, so overriding ComponentModel alone gives a double something
    // to return but does not record what was set.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>&) override {
        notImplemented("IDDKernel.SetComponentModel");
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        notImplemented("IDDKernel.ComponentModel");
    }
    // Stores nothing for DataModel to return; a double that needs the link overrides both and
    // keeps the shared pointer.
    void SetDataModel(const std::shared_ptr<platform::hart::IDDDataModel>&) override {
        notImplemented("IDDKernel.SetDataModel");
    }
    std::shared_ptr<platform::hart::IDDDataModel> DataModel() override {
        notImplemented("IDDKernel.DataModel");
    }
    // The error is raised in the caller's own call, before anything asynchronous begins, so a test
    // need not run a dispatcher to see it.
    void AsyncReadVariable(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.AsyncReadVariable");
    }
    // An empty optional is a valid return value and differs from this error. A test of a variable
    // that yields nothing overrides the member and returns nullopt.
    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.ReadVariable");
    }
    // Separate from ReadVariable, with the same signature; overriding one leaves the other
    // raising.
    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetVariable");
    }
    void WriteVariable(const platform::hart::DDObjectRef&, const platform::com::Variant&) override {
        notImplemented("IDDKernel.WriteVariable");
    }
    std::optional<platform::hart::DDCommand>
    GetCommand(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetCommand");
    }
    // Does not fall back on GetCommand: a double that serves commands through both must override
    // both.
    std::optional<platform::hart::DDCommand>
    GetSafeCommand(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetSafeCommand");
    }
    // The command is a non-const reference and is left unchanged; the second argument is a 16-bit
    // number.
    void ExecuteCommand(platform::hart::DDCommand&, std::int16_t) override {
        notImplemented("IDDKernel.ExecuteCommand");
    }
    // Start and End are two independent members. A double that overrides only Start raises as soon
    // as End is called on it.
    void
    AsyncExecuteCommandStart(const std::shared_ptr<platform::hart::DDTransactionDef>&) override {
        notImplemented("IDDKernel.AsyncExecuteCommandStart");
    }
    void AsyncExecuteCommandEnd(const std::shared_ptr<platform::hart::DDTransactionDef>&) override {
        notImplemented("IDDKernel.AsyncExecuteCommandEnd");
    }
    std::optional<platform::hart::DDMenu> StartMenu(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.StartMenu");
    }
    // Here the menu is const and the entry can be written, the reverse of ExecuteEditDisplay
    // below. An override has to keep each const where it stands.
    void ExecuteMenu(const platform::hart::DDMenu&, platform::hart::WorkerDBEntry&, bool) override {
        notImplemented("IDDKernel.ExecuteMenu");
    }
    std::optional<platform::hart::DDWriteAsOne>
    StartWriteAsOne(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.StartWriteAsOne");
    }
    // Both the relation and the variable can be changed by an override; the stub changes neither.
    void ExecuteWriteAsOne(platform::hart::DDWriteAsOne&, platform::hart::DDVariable&,
                           bool) override {
        notImplemented("IDDKernel.ExecuteWriteAsOne");
    }
    std::optional<platform::hart::DDEditDisplay>
    StartEditDisplay(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.StartEditDisplay");
    }
    void ExecuteEditDisplay(platform::hart::DDEditDisplay&, const platform::hart::WorkerDBEntry&,
                            bool) override {
        notImplemented("IDDKernel.ExecuteEditDisplay");
    }
    // An override reports through the entry and the bool reference. Both keep the caller's values
    // when the stub raises.
    void ExecuteMethod(const platform::hart::DDObjectRef&, platform::hart::WorkerDBEntry&,
                       bool&) override {
        notImplemented("IDDKernel.ExecuteMethod");
    }
    void ExecuteRefresh(const platform::hart::DDObjectRef&,
                        const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.ExecuteRefresh");
    }
    // The second reference is optional, unlike in ExecuteRefresh, so an override must handle
    // nullopt before it reads the object.
    void ExecuteUnit(const platform::hart::DDObjectRef&,
                     const std::optional<platform::hart::DDObjectRef>&) override {
        notImplemented("IDDKernel.ExecuteUnit");
    }
    void ExecuteRelations(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.ExecuteRelations");
    }
    std::optional<platform::hart::DDArray> GetArray(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetArray");
    }
    std::optional<platform::hart::DDCollection>
    GetCollection(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetCollection");
    }
    // Takes a second, shared transaction argument that FindWriteCommand lacks. A null result has
    // to come from an override, as the stub raises instead of returning a null pointer.
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindReadCommand(const platform::hart::DDObjectRef&,
                    const std::shared_ptr<platform::hart::DDTransactionDef>&) override {
        notImplemented("IDDKernel.FindReadCommand");
    }
    std::shared_ptr<platform::hart::DDTransactionDef>
    FindWriteCommand(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.FindWriteCommand");
    }
    // The four members around reads and writes raise even for an empty item list. A double for
    // code that runs a full command may need empty overrides for them.
    void ExecutePreWrites(const platform::hart::DDDataItemList&) override {
        notImplemented("IDDKernel.ExecutePreWrites");
    }
    void ExecutePostWrites(const platform::hart::DDDataItemList&) override {
        notImplemented("IDDKernel.ExecutePostWrites");
    }
    void ExecutePreReads(const platform::hart::DDDataItemList&) override {
        notImplemented("IDDKernel.ExecutePreReads");
    }
    void ExecutePostReads(const platform::hart::DDDataItemList&) override {
        notImplemented("IDDKernel.ExecutePostReads");
    }
    void ExecuteActions(const platform::hart::DDObjectCollection&,
                        const platform::hart::WorkerDBEntry&) override {
        notImplemented("IDDKernel.ExecuteActions");
    }
    // An element that does not exist is not reported as nullopt here; a test of a bad index
    // overrides this and returns nullopt itself.
    std::optional<platform::hart::WorkerDBEntry>
    ReadArrayElement(const platform::hart::DDArray&, const platform::com::Variant&) override {
        notImplemented("IDDKernel.ReadArrayElement");
    }
    std::optional<platform::hart::WorkerDBEntry>
    ReadCollectionMember(const platform::hart::DDCollection&,
                         const platform::com::Variant&) override {
        notImplemented("IDDKernel.ReadCollectionMember");
    }
    // Raises for whatever string is passed, so code that initializes the kernel first needs at
    // least an empty override.
    void InitializeDB(const std::string&) override { notImplemented("IDDKernel.InitializeDB"); }
    std::optional<platform::hart::DDMenu> GetMenu(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetMenu");
    }
    std::optional<platform::hart::DDEditDisplay>
    GetEditDisplay(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetEditDisplay");
    }
    std::optional<platform::hart::DDMethod> GetMethod(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetMethod");
    }
    std::optional<platform::hart::DDWriteAsOne>
    GetWriteAsOne(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetWriteAsOne");
    }
    // An empty collection and nullopt are two different answers, and an override has to choose
    // between them.
    std::optional<platform::hart::DDObjectCollection> Commands() override {
        notImplemented("IDDKernel.Commands");
    }
    std::optional<platform::hart::DDVariable>
    CalculateVariableType(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.CalculateVariableType");
    }
    // Returns no default validity. Code that filters by validity needs an override that says true
    // or false for each object it asks about.
    bool GetVariableValidity(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetVariableValidity");
    }
    bool GetMethodValidity(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel.GetMethodValidity");
    }
};

/// Stub base for a kernel that offers IDDKernel and IDDKernel2, like the kernel and its guard.
class StubKernel : public StubSyncKernel, public platform::hart::IDDKernel2 {
public:
    // Not tied to StartMenu of the base stub: a double that overrides only StartMenu still raises
    // when the code under test takes the asynchronous path. The prefix "IDDKernel2." in the
    // message shows that this path was taken.
    std::optional<platform::hart::DDMenu>
    AsyncStartMenu(const platform::hart::DDObjectRef&) override {
        notImplemented("IDDKernel2.AsyncStartMenu");
    }
    // Has the parameters of ExecuteMenu, with the menu const and the entry writable, but no
    // completion is reported: the error reaches the caller directly.
    void AsyncExecuteMenu(const platform::hart::DDMenu&, platform::hart::WorkerDBEntry&,
                          bool) override {
        notImplemented("IDDKernel2.AsyncExecuteMenu");
    }
};

} // namespace testsupport
