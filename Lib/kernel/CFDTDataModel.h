#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDObjectList.h"
#include "platform/hart/IDDDataModel.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::hart {
class IDDWorkerDB;
}

namespace lib {

/// The host data model: adds the system's own DD items (the `__TSY__` variables and menus, the
/// command that resets the configuration-changed flag and the data-set refresh method) to the
/// DD of a component set, computes their attributes and runs the refresh method's body. Every
/// other DD item passes through unchanged.
///
/// A DD that defines an item under a host name keeps its own: the item is not added, its
/// definition goes to `OverriddenItems`, and no attribute of it is computed here. The refresh
/// method is the exception: it is always offered, and a DD method of that name gets the host
/// label and runs the host body after its own.
///
/// The kernel creates one for its whole life and calls it after the DD library's data model, on
/// the frame's thread. No member traps an error.
class CFDTDataModel : public platform::hart::IDDDataModel {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CFDTDataModel";

    CFDTDataModel() = default;

    /// The definitions of the host items that the DD defines itself; it only grows.
    const platform::hart::DDObjectList& OverriddenItems() const noexcept {
        return m_OverriddenItems;
    }

    // IDDDataModel
    /// Always nullptr: the host items have no compiler attributes.
    platform::com::ObjectPtr GetCompilerAttrs() override { return nullptr; }
    /// The Init members raise E_POINTER when the set or its worker database is missing.
    void InitVariables(const ComponentsPtr& ComponentModel,
                       platform::hart::DDObjectCollection& Commands,
                       platform::hart::DDObjectCollection& Relations) override;
    void InitCommands(const ComponentsPtr& ComponentModel,
                      platform::hart::DDObjectCollection& Commands,
                      platform::hart::DDObjectCollection& Relations) override;
    void InitCollections(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                         platform::hart::DDObjectCollection&) override {}
    void InitMenus(const ComponentsPtr& ComponentModel,
                   platform::hart::DDObjectCollection& Commands,
                   platform::hart::DDObjectCollection& Relations) override;
    void InitEditDisplays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                          platform::hart::DDObjectCollection&) override {}
    void InitMethods(const ComponentsPtr& ComponentModel,
                     platform::hart::DDObjectCollection& Commands,
                     platform::hart::DDObjectCollection& Relations) override;
    void InitRelations(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                       platform::hart::DDObjectCollection&) override {}
    void InitArrays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                    platform::hart::DDObjectCollection&) override {}

    bool ComputeArrayAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                           platform::hart::DDArray&) override {
        return true;
    }
    bool ComputeCmdAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                         const std::string& Name, platform::hart::DDCommand& Object) override;
    bool ComputeCollectionAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                platform::hart::DDCollection&) override {
        return true;
    }
    bool ComputeEditDisplayAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                 platform::hart::DDEditDisplay&) override {
        return true;
    }
    bool ComputeMenuAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                          const std::string& Name, platform::hart::DDMenu& Object) override;
    bool ComputeMethodAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                            const std::string& Name, platform::hart::DDMethod& Object) override;
    bool ComputeRefreshSpecifier(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                 platform::hart::DDRefreshRelation&) override {
        return true;
    }
    bool ComputeUnitSpecifier(const KernelPtr&, const ComponentsPtr&, const std::string&,
                              platform::hart::DDUnitRelation&) override {
        return true;
    }
    bool ComputeVarAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                         const std::string& Name, platform::hart::DDVariable& Object) override;
    bool ComputeWriteAsOneSpecifier(const KernelPtr&, const ComponentsPtr&, const std::string&,
                                    platform::hart::DDWriteAsOne&) override {
        return true;
    }
    /// Runs the data-set refresh for the refresh method, whoever defined it; nothing for any
    /// other method.
    void ExecuteMethodBody(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                           const std::string& Name, platform::hart::WorkerDBEntry& Context,
                           bool& InAbort) override;
    /// The refresh method is always valid; any other method keeps its own validity.
    bool ComputeMethodValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                               const std::string& Name, platform::hart::DDMethod& Object) override;
    /// A host variable gets the attributes ComputeVarAttrs gives it; answers True.
    bool ComputeVarType(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                        const std::string& Name, platform::hart::DDVariable& Object) override;
    /// A host variable gets the attributes ComputeVarAttrs gives it; answers its validity.
    bool ComputeVarValidity(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                            const std::string& Name, platform::hart::DDVariable& Object) override;

private:
    /// Adds the entry unless the database already holds an item of that name, which then counts
    /// as the DD's own.
    void AddHostItem(platform::hart::IDDWorkerDB& db, const platform::hart::WorkerDBEntry& entry);
    bool isOverridden(const platform::hart::DDObject& object) const;

    platform::hart::DDObjectList m_OverriddenItems;
};

} // namespace lib
