#pragma once

#include "devices/SamplePT7/DDContent.h"

#include "platform/hart/IDDDataModel.h"

namespace samplept7 {

/// The data model of the TPX-700 DD (ProgID "SamplePT7.DDDataModel"): adds the DD's objects to a
/// component set, computes the attributes that depend on other variables through the kernel it
/// is given, and runs the method bodies. The DD itself is shared, read-only, by every instance.
class SampleDataModel : public platform::hart::IDDDataModel {
public:
    /// The DD in the test variant in force now (the environment's SAMPLEPT7_VARIANT).
    SampleDataModel();
    /// The DD in `variant` (comma-separated flags; empty: the shipped DD).
    explicit SampleDataModel(const std::string& variant);

    platform::com::ObjectPtr GetCompilerAttrs() override;
    void InitVariables(const ComponentsPtr& ComponentModel,
                       platform::hart::DDObjectCollection& Commands,
                       platform::hart::DDObjectCollection& Relations) override;
    void InitCommands(const ComponentsPtr& ComponentModel,
                      platform::hart::DDObjectCollection& Commands,
                      platform::hart::DDObjectCollection& Relations) override;
    void InitCollections(const ComponentsPtr& ComponentModel,
                         platform::hart::DDObjectCollection& Commands,
                         platform::hart::DDObjectCollection& Relations) override;
    void InitMenus(const ComponentsPtr& ComponentModel,
                   platform::hart::DDObjectCollection& Commands,
                   platform::hart::DDObjectCollection& Relations) override;
    void InitEditDisplays(const ComponentsPtr& ComponentModel,
                          platform::hart::DDObjectCollection& Commands,
                          platform::hart::DDObjectCollection& Relations) override;
    void InitMethods(const ComponentsPtr& ComponentModel,
                     platform::hart::DDObjectCollection& Commands,
                     platform::hart::DDObjectCollection& Relations) override;
    /// Adds the REFRESH and UNIT relations (also to `Relations`) and the write-as-one relations.
    void InitRelations(const ComponentsPtr& ComponentModel,
                       platform::hart::DDObjectCollection& Commands,
                       platform::hart::DDObjectCollection& Relations) override;
    void InitArrays(const ComponentsPtr& ComponentModel,
                    platform::hart::DDObjectCollection& Commands,
                    platform::hart::DDObjectCollection& Relations) override;
    bool ComputeArrayAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                           const std::string& Name, platform::hart::DDArray& Object) override;
    /// Binds the items that stand for array elements to the variables the index variables'
    /// current values select; raises kSubscriptOutOfRange when a value selects no element, as a
    /// command with an unresolvable item must not be sent.
    bool ComputeCmdAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                         const std::string& Name, platform::hart::DDCommand& Object) override;
    bool ComputeCollectionAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                const std::string& Name,
                                platform::hart::DDCollection& Object) override;
    bool ComputeEditDisplayAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                 const std::string& Name,
                                 platform::hart::DDEditDisplay& Object) override;
    bool ComputeMenuAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                          const std::string& Name, platform::hart::DDMenu& Object) override;
    bool ComputeMethodAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                            const std::string& Name, platform::hart::DDMethod& Object) override;
    bool ComputeRefreshSpecifier(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                 const std::string& Name,
                                 platform::hart::DDRefreshRelation& Object) override;
    bool ComputeUnitSpecifier(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                              const std::string& Name,
                              platform::hart::DDUnitRelation& Object) override;
    bool ComputeVarAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                         const std::string& Name, platform::hart::DDVariable& Object) override;
    bool ComputeWriteAsOneSpecifier(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                    const std::string& Name,
                                    platform::hart::DDWriteAsOne& Object) override;
    /// Runs the body with a new builtin object from the component set, released when the body
    /// ends (its end undoes what the run did not keep). A body that ends aborted is followed by
    /// its abort methods, in list order, through the kernel with InAbort True; a run that is
    /// itself an abort method starts no further ones. Names the DD has no body for run nothing.
    void ExecuteMethodBody(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                           const std::string& Name, platform::hart::WorkerDBEntry& Context,
                           bool& InAbort) override;
    bool ComputeMethodValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                               const std::string& Name, platform::hart::DDMethod& Object) override;
    bool ComputeVarType(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                        const std::string& Name, platform::hart::DDVariable& Object) override;
    bool ComputeVarValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                            const std::string& Name, platform::hart::DDVariable& Object) override;

private:
    const DDContent& m_content;
};

} // namespace samplept7
