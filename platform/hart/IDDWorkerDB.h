#pragma once

#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDDataItemList.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDValueList.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::hart {

class IDDComponents;

/// The worker database of a component set: every DD object as a WorkerDBEntry under its DD
/// name, variable values and their flags, and the kernel's recursion guards. Members in slot
/// order. A `Definition` that is std::optional may be none, meaning every variable (or command).
class IDDWorkerDB : public virtual com::IUnknown {
public:
    virtual void SetComponentModel(const std::shared_ptr<IDDComponents>& Model) = 0;
    virtual std::shared_ptr<IDDComponents> ComponentModel() = 0;
    /// A copy of the entry of that name; none when there is none. Never raises.
    virtual std::optional<WorkerDBEntry> ReadObject(const DDObjectRef& Definition) = 0;
    /// The stored entry of the same name takes over the state of `DDObject`; an unknown name
    /// raises.
    virtual void WriteObject(const WorkerDBEntry& DDObject) = 0;
    /// Adds an entry; a name already present keeps its first entry.
    virtual void AddObject(const WorkerDBEntry& DDObject) = 0;
    virtual DDValueList ReadValues(const DDDataItemList& DataItemList) = 0;
    virtual void WriteValues(const DDDataItemList& DataItemList, const DDValueList& ValueList) = 0;
    virtual std::int32_t Count() = 0;
    /// A copy of the entry at position `Index` (1-based); raises when there is none.
    virtual WorkerDBEntry Object(std::int32_t Index) = 0;
    /// A copy of the entry of that DD name; raises when there is none.
    virtual WorkerDBEntry Object(const std::string& Index) = 0;
    /// The first position from `Start` on whose entry is of kind `nKind` (any kind when none);
    /// -1 when there is none.
    virtual std::int32_t FindNextObject(std::int32_t Start, std::optional<DDObjectKind> nKind) = 0;
    /// Visits the stored entries themselves in position order.
    virtual void NewEnum(const std::function<void(WorkerDBEntry&)>& visit) = 0;
    virtual void SetVariableAvailable(const std::optional<DDObjectRef>& Definition,
                                      bool vNewValue) = 0;
    virtual void SetVariableError(const std::optional<DDObjectRef>& Definition,
                                  std::int32_t NewIndex, const std::string& vNewValue) = 0;
    virtual void SetCommandInRecursion(const std::optional<DDObjectRef>& Definition,
                                       bool vNewValue) = 0;
    virtual bool IsCommandInRecursion(const DDObjectRef& Definition) = 0;
    virtual void SetVariableInRecursion(const std::optional<DDObjectRef>& Definition,
                                        bool vNewValue) = 0;
    virtual bool IsVariableInRecursion(const DDObjectRef& Definition) = 0;
    virtual void SetVariableIsChecked(const std::optional<DDObjectRef>& Definition,
                                      bool vNewValue) = 0;
    /// Marks only writable variables that are not local.
    virtual void SetVariableToBeWritten(const std::optional<DDObjectRef>& Definition,
                                        bool vNewValue) = 0;
    /// Stores a value; an unknown name raises.
    virtual void WriteValue(const DDObjectRef& Definition, const com::Variant& Value) = 0;
    virtual void SetRefreshInRecursion(const DDObjectRef& Definition, bool vNewValue) = 0;
    virtual bool IsRefreshInRecursion(const DDObjectRef& Definition) = 0;
    /// Records that `LeftVarDef` (watched) refreshes `RightVarDef` (updated); E_INVALIDARG for a
    /// reference that is no variable.
    virtual void SetRefresh(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) = 0;
    virtual void SetUnitInRecursion(const DDObjectRef& Definition, bool vNewValue) = 0;
    virtual bool IsUnitInRecursion(const DDObjectRef& Definition) = 0;
    /// Records that `LeftVarDef` (unit variable) gives `RightVarDef` (dependent) its unit;
    /// E_INVALIDARG for a reference that is no variable.
    virtual void SetUnit(const DDObjectRef& RightVarDef, const DDObjectRef& LeftVarDef) = 0;
    /// Clears the recursion flags of every variable and command.
    virtual void ResetInRecursionFlags() = 0;
    virtual void SetVariableInReadRecursion(const std::optional<DDObjectRef>& Definition,
                                            bool vNewValue) = 0;
    virtual bool IsVariableInReadRecursion(const DDObjectRef& Definition) = 0;
};

} // namespace platform::hart
