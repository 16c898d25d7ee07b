#pragma once

#include "Lib/common/QuietGuiControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lib {

class FunctionInvoker;

/// Lets DD methods start DTM functions. A method writes a function id into the host variable
/// "__TSY__INVOKEFUNCTIONID"; registered as a listener with the component set's GUI bridge, the
/// watcher sees the changed variable shown and asks the business object to invoke the function,
/// once per change to a non-zero id. The variable going back to 0 re-arms it for the same id.
///
/// The business object creates one per component set, initialises it and registers it with the
/// set's bridge; at its end it terminates it and unregisters it. The watcher refers to the
/// business object and the set weakly: they own it. Of IDDDTMGUI only ShowObject acts; the
/// other members are those of a quiet control.
class CDDBOWatcher : public QuietGuiControl {
public:
    /// The name of the watched host variable (compared exactly, case included).
    static constexpr std::string_view kInvokeFunctionId = "__TSY__INVOKEFUNCTIONID";

    /// Keeps the business object, the component set whose worker database holds the variable,
    /// and the access mode (0 offline set, 1 online set; kept, not used).
    void Initialize(const std::shared_ptr<FunctionInvoker>& businessObject,
                    const std::shared_ptr<platform::hart::IDDComponents>& componentModel,
                    std::int32_t accessMode);
    /// Drops the business object and the component set; afterwards nothing is invoked.
    void Terminate();

    std::int32_t AccessMode() const noexcept { return m_accessMode; }

    /// For "__TSY__INVOKEFUNCTIONID": reads the variable's value from the worker database and,
    /// when it is a new non-zero id, has the business object invoke that function with the invoke
    /// id "INTERNAL" followed by a new GUID. Raises what the worker-database read raises, a
    /// ComError E_FAIL when the database has no such variable, and what the business object
    /// raises. Any other object does nothing.
    void ShowObject(const platform::hart::WorkerDBEntry& DDObject) override;

private:
    std::weak_ptr<FunctionInvoker> m_businessObject;
    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    std::int32_t m_accessMode = 0;
    /// The id last acted on; 0 at start and after the variable went back to 0. Kept in 32 bits,
    /// so that function ids beyond the 16-bit range are served rather than failing.
    std::int32_t m_lastId = 0;
};

} // namespace lib
