#pragma once

#include "platform/com/IUnknown.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObjectCollection.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDWriteAsOne.h"
#include "platform/hart/WorkerDBEntry.h"

#include <memory>
#include <string>

namespace platform::hart {

class IDDComponents;
class IDDKernel;

/// A DD data model: adds the DD's objects to a component set, computes their attributes and
/// runs method bodies. Members in slot order.
///
/// The Compute members change the object passed in place and answer True; False means the
/// model answered no object (the caller then keeps the object as it was).
class IDDDataModel : public virtual com::IUnknown {
public:
    using KernelPtr = std::shared_ptr<IDDKernel>;
    using ComponentsPtr = std::shared_ptr<IDDComponents>;

    /// Compiler attributes of the DD; nullptr when there are none.
    virtual com::ObjectPtr GetCompilerAttrs() = 0;
    // Each Init member adds its objects through the set's worker database, commands to
    // `Commands` and REFRESH and UNIT relations to `Relations`.
    virtual void InitVariables(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                               DDObjectCollection& Relations) = 0;
    virtual void InitCommands(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                              DDObjectCollection& Relations) = 0;
    virtual void InitCollections(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                                 DDObjectCollection& Relations) = 0;
    virtual void InitMenus(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                           DDObjectCollection& Relations) = 0;
    virtual void InitEditDisplays(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                                  DDObjectCollection& Relations) = 0;
    virtual void InitMethods(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                             DDObjectCollection& Relations) = 0;
    virtual void InitRelations(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                               DDObjectCollection& Relations) = 0;
    virtual void InitArrays(const ComponentsPtr& ComponentModel, DDObjectCollection& Commands,
                            DDObjectCollection& Relations) = 0;
    virtual bool ComputeArrayAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                   const std::string& Name, DDArray& Object) = 0;
    virtual bool ComputeCmdAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                 const std::string& Name, DDCommand& Object) = 0;
    virtual bool ComputeCollectionAttrs(const KernelPtr& Kernel,
                                        const ComponentsPtr& ComponentModel,
                                        const std::string& Name, DDCollection& Object) = 0;
    virtual bool ComputeEditDisplayAttrs(const KernelPtr& Kernel,
                                         const ComponentsPtr& ComponentModel,
                                         const std::string& Name, DDEditDisplay& Object) = 0;
    virtual bool ComputeMenuAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                  const std::string& Name, DDMenu& Object) = 0;
    virtual bool ComputeMethodAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                    const std::string& Name, DDMethod& Object) = 0;
    virtual bool ComputeRefreshSpecifier(const KernelPtr& Kernel,
                                         const ComponentsPtr& ComponentModel,
                                         const std::string& Name, DDRefreshRelation& Object) = 0;
    virtual bool ComputeUnitSpecifier(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                      const std::string& Name, DDUnitRelation& Object) = 0;
    virtual bool ComputeVarAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                 const std::string& Name, DDVariable& Object) = 0;
    virtual bool ComputeWriteAsOneSpecifier(const KernelPtr& Kernel,
                                            const ComponentsPtr& ComponentModel,
                                            const std::string& Name, DDWriteAsOne& Object) = 0;
    /// Runs the body of method `Name` for the context entry; the body may replace `Context` and
    /// set `InAbort`.
    virtual void ExecuteMethodBody(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                   const std::string& Name, WorkerDBEntry& Context,
                                   bool& InAbort) = 0;
    /// The method's validity.
    virtual bool ComputeMethodValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                       const std::string& Name, DDMethod& Object) = 0;
    /// Computes the variable's type in place; False when the model answered no variable.
    virtual bool ComputeVarType(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                const std::string& Name, DDVariable& Object) = 0;
    /// The variable's validity.
    virtual bool ComputeVarValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                    const std::string& Name, DDVariable& Object) = 0;
};

} // namespace platform::hart
