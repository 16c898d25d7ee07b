/*
 * Works in two phases that share the list of overridden items. The Init members first put the
 * host's items into the worker database, or note that the DD already has one of that name; the
 * Compute members then consult the list and fill in attributes through modFDTDataModel. The DD's
 * own items therefore have to be in the database before Init runs, and Init before any Compute
 * call. The refresh method bypasses the list.
 */
#include "Lib/kernel/CFDTDataModel.h"

#include "Lib/kernel/modFDTDataModel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"

namespace lib {

namespace {

// The kernel creates its host model by this ProgID, so a test can put a double in its place.
const platform::com::ClassRegistration kHostModelClass(std::string(CFDTDataModel::ProgID),
                                                       platform::com::factoryOf<CFDTDataModel>());

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

// Turns a missing component set or database into E_POINTER that names the calling member, so the
// Init members can use the result without a test of their own.
platform::hart::IDDWorkerDB& workerDB(const platform::hart::IDDDataModel::ComponentsPtr& components,
                                      const char* member) {
    if (!components)
        throw ComError(E_POINTER, member, "no component set");
    const auto db = components->DDWorkerDB();
    if (!db)
        throw ComError(E_POINTER, member, "the component set has no worker database");
    // The local pointer ends here, so the reference is good only as long as something else, such
    // as the component set, keeps the database alive.
    return *db;
}

} // namespace

bool CFDTDataModel::isOverridden(const platform::hart::DDObject& object) const {
    // Looks up the definition the object carries, not the Name passed to the Compute members.
    return m_OverriddenItems.Contains(object.Definition());
}

void CFDTDataModel::AddHostItem(platform::hart::IDDWorkerDB& db,
                                const platform::hart::WorkerDBEntry& entry) {
    const DDObjectRef& definition = entry.ObjectDefinition();
    // The lookup must come before the add, as it is what tells a DD item from a host item. For the
    // same reason each Init member is meant to run once per database: a second run would find the
    // host's own item here and list it as overridden, and its attributes would no longer be
    // computed.
    if (!db.ReadObject(definition))
        db.AddObject(entry);
    else
        m_OverriddenItems.Add(definition);
}

void CFDTDataModel::InitVariables(const ComponentsPtr& ComponentModel,
                                  platform::hart::DDObjectCollection&,
                                  platform::hart::DDObjectCollection&) {
    // Fetched before the loop, so a missing database raises the error before any variable is
    // added.
    auto& db = workerDB(ComponentModel, "CFDTDataModel.InitVariables");
    for (const auto name : modFDTDataModel::HostVariableNames())
        AddHostItem(db, modFDTDataModel::NewHostVariable(name).Entry());
}

void CFDTDataModel::InitCommands(const ComponentsPtr& ComponentModel,
                                 platform::hart::DDObjectCollection&,
                                 platform::hart::DDObjectCollection&) {
    auto& db = workerDB(ComponentModel, "CFDTDataModel.InitCommands");
    // Stored with no more than its name and kind; ComputeCmdAttrs supplies the content later.
    AddHostItem(db, platform::hart::DDCommand(
                        DDObjectRef(std::string(modFDTDataModel::kResetConfigurationChangeFlag),
                                    DDObjectKind::Command))
                        .Entry());
}

void CFDTDataModel::InitMenus(const ComponentsPtr& ComponentModel,
                              platform::hart::DDObjectCollection&,
                              platform::hart::DDObjectCollection&) {
    auto& db = workerDB(ComponentModel, "CFDTDataModel.InitMenus");
    for (const auto name : modFDTDataModel::HostMenuNames())
        AddHostItem(
            db, platform::hart::DDMenu(DDObjectRef(std::string(name), DDObjectKind::Menu)).Entry());
}

// As AddHostItem is not used, the refresh method never enters the overridden list through this
// member. That is why the isOverridden tests in ComputeMethodAttrs and ComputeMethodValidity let a
// DD method of this name through.
void CFDTDataModel::InitMethods(const ComponentsPtr& ComponentModel,
                                platform::hart::DDObjectCollection&,
                                platform::hart::DDObjectCollection&) {
    // Straight to the database: a DD method of the same name stays there (the database keeps
    // the first item of a name), yet it still gets the host label and runs the host body.
    workerDB(ComponentModel, "CFDTDataModel.InitMethods")
        .AddObject(platform::hart::DDMethod(
                       DDObjectRef(std::string(modFDTDataModel::kRefreshDataSetMethod),
                                   DDObjectKind::Method))
                       .Entry());
}

bool CFDTDataModel::ComputeCmdAttrs(const KernelPtr&, const ComponentsPtr&, const std::string& Name,
                                    platform::hart::DDCommand& Object) {
    // The name is compared exactly, case included; a command that does not match is left as it
    // came, and the answer is still true.
    if (!isOverridden(Object) && Name == modFDTDataModel::kResetConfigurationChangeFlag)
        modFDTDataModel::BuildResetConfigurationChangeFlag(Object);
    return true;
}

bool CFDTDataModel::ComputeMenuAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                     const std::string& Name, platform::hart::DDMenu& Object) {
    // No name is tested here, so BuildHostMenu is also called for the DD's other menus and must
    // leave those unchanged.
    if (!isOverridden(Object))
        modFDTDataModel::BuildHostMenu(Kernel, ComponentModel, Name, Object);
    return true;
}

bool CFDTDataModel::ComputeMethodAttrs(const KernelPtr&, const ComponentsPtr&,
                                       const std::string& Name, platform::hart::DDMethod& Object) {
    if (!isOverridden(Object) && Name == modFDTDataModel::kRefreshDataSetMethod)
        modFDTDataModel::SetRefreshDataSetAttrs(Object);
    return true;
}

bool CFDTDataModel::ComputeVarAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                    const std::string& Name, platform::hart::DDVariable& Object) {
    // As with menus, each variable not overridden is passed on, and ComputeHostVariable has to
    // tell the host names from the rest.
    if (!isOverridden(Object))
        modFDTDataModel::ComputeHostVariable(Kernel, ComponentModel, Name, Object);
    return true;
}

void CFDTDataModel::ExecuteMethodBody(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                      const std::string& Name,
                                      platform::hart::WorkerDBEntry& Context, bool& InAbort) {
    // There is deliberately no isOverridden test, and Context and InAbort go on by reference, so
    // changes RefreshDataSet makes to them reach the caller.
    if (Name == modFDTDataModel::kRefreshDataSetMethod)
        modFDTDataModel::RefreshDataSet(Kernel, ComponentModel, Name, Context, InAbort);
}

bool CFDTDataModel::ComputeMethodValidity(const KernelPtr&, const ComponentsPtr&,
                                          const std::string& Name,
                                          platform::hart::DDMethod& Object) {
    if (!isOverridden(Object) && Name == modFDTDataModel::kRefreshDataSetMethod)
        Object.SetValid(true);
    return Object.Valid();
}

bool CFDTDataModel::ComputeVarType(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                   const std::string& Name, platform::hart::DDVariable& Object) {
    // Asking for the type runs the whole attribute computation, so Object may come back with more
    // than its type changed.
    return ComputeVarAttrs(Kernel, ComponentModel, Name, Object);
}

bool CFDTDataModel::ComputeVarValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                       const std::string& Name,
                                       platform::hart::DDVariable& Object) {
    // The result is dropped because it is true for every variable and says nothing of validity.
    // The answer is read from Object afterwards, so an overridden variable reports the validity it
    // came in with.
    ComputeVarAttrs(Kernel, ComponentModel, Name, Object);
    return Object.Valid();
}

} // namespace lib
