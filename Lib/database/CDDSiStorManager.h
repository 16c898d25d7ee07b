#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/database/SingleStorageLink.h"
#include "platform/com/Collection.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::hart {
class DDVariable;
class IDDComponents;
} // namespace platform::hart

namespace lib {

class CDDWorkerDB;

/// Keeps the single-storage variables (DD names containing "TSYsingleStorage_") of the offline
/// and the online data set of one instance equal: a value stored in either set's worker
/// database is copied into the other one and shown there. It also reads and writes either set
/// by access mode (0 offline, 1 online).
///
/// The manager holds both sets and their databases while the databases hold the manager; the
/// owner breaks that cycle with DisConnect when the instance ends (the destructor of a manager
/// that is still linked drops its references too). Single-threaded.
class CDDSiStorManager : public SingleStorageLink {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDSiStorManager";

    CDDSiStorManager() = default;
    ~CDDSiStorManager() override { DisConnect(); }
    CDDSiStorManager(const CDDSiStorManager&) = delete;
    CDDSiStorManager& operator=(const CDDSiStorManager&) = delete;

    /// Keeps both sets and their worker databases and takes the single-storage variables from
    /// the offline database. A set whose database is not the library's own raises
    /// kTypeMismatch; nothing is kept then.
    void Initialize(const std::shared_ptr<platform::hart::IDDComponents>& offlinecomps,
                    const std::shared_ptr<platform::hart::IDDComponents>& onlineComps);
    /// Drops both sets, both databases and the list. Never raises.
    void DisConnect() noexcept;

    // SingleStorageLink
    /// True when the offline set has a single-storage variable of that name; never raises.
    bool IsSingleStorageObject(const platform::hart::DDObjectRef& Definition) override;
    /// Stores an entry written in the set of `AccessMode` (0 offline, anything else online)
    /// into the other set's database, without sending it back, and shows it there. Errors of
    /// the database (a name it does not hold) and of the GUI bridge reach the caller; unlinked,
    /// it raises E_POINTER.
    void Update(std::int32_t AccessMode, const platform::hart::WorkerDBEntry& DDObject) override;

    /// The kernel's WriteVariable of the offline (0) or the online (1) set; other access modes
    /// do nothing. Kernel errors reach the caller.
    void WriteVariableValue(std::int32_t AccessMode, const platform::hart::DDObjectRef& Definition,
                            const Variant& Value);
    /// Puts `Value` into the offline set's variable and stores it there (from where a
    /// single-storage variable travels on into the online set). Anything but a variable of the
    /// offline set is left alone.
    void UploadVariableValue(const platform::hart::DDObjectRef& Definition, const Variant& Value);
    /// The device took `taken`, a variable of the online set, from a write outside a transfer (a
    /// window's edit, a method): the data set does not follow the device, but it must not take
    /// its own value for the device's either. The offline set's value becomes the device's when
    /// it is the same; another one, unless it is a change still to be written (the user's, for
    /// the device), is no longer known to be current: not available, and nobody's, so that a
    /// download leaves it out and a write sends the device's value in its place. A unit of other
    /// values of the data set only becomes nobody's: they are known only with it, and go to the
    /// device with it. Anything but a variable of the offline set is left alone.
    void deviceTook(const platform::hart::DDVariable& taken);
    /// The entry of the online (any mode but 0) or the offline (0) database; none for a name it
    /// does not hold.
    std::optional<platform::hart::WorkerDBEntry>
    ReadObject(std::int32_t AccessMode, const platform::hart::DDObjectRef& Definition);

    /// The single-storage variables taken at Initialize, keyed by DD name.
    const platform::com::Collection<platform::hart::DDObjectRef>& SingleStorageItems() const {
        return m_items;
    }

private:
    CDDWorkerDB& database(std::int32_t AccessMode, const char* member) const;
    platform::hart::IDDComponents& set(std::int32_t AccessMode, const char* member) const;

    std::shared_ptr<platform::hart::IDDComponents> m_offlineSet;
    std::shared_ptr<CDDWorkerDB> m_offlineDB;
    std::shared_ptr<platform::hart::IDDComponents> m_onlineSet;
    std::shared_ptr<CDDWorkerDB> m_onlineDB;
    platform::com::Collection<platform::hart::DDObjectRef> m_items;
};

} // namespace lib
