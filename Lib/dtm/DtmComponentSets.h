#pragma once

#include "Lib/common/PlatformNames.h"

#include <memory>
#include <string>

namespace platform::hart {
class IDDComponents;
class IDDDTMGUI;
class KernelInformation;
} // namespace platform::hart

namespace lib {

class CAuditTrailManager;
class CDDBOWatcher;
class CDDComponents;
class CDDDTMGUI;
class CDDSiStorManager;
class CPlinthParams;
class clsFDT12BusinessObject;

/// The two component sets of a DTM instance, the offline data set and the online device image,
/// and what they are built from and wired to: the DD library and its information object, the
/// instance's configuration, the watchers of their GUI bridges, the single-storage link, the
/// audit-trail manager and the optional device SDK manager. Part of the instance's life cycle:
/// the first request builds both sets, the termination step ends them.
///
/// Owned by the business object, which it points back to.
class DtmComponentSets {
public:
    explicit DtmComponentSets(clsFDT12BusinessObject& owner);
    ~DtmComponentSets();
    DtmComponentSets(const DtmComponentSets&) = delete;
    DtmComponentSets& operator=(const DtmComponentSets&) = delete;

    /// The offline set, building both sets on the first call. A failed build shows the user
    /// "DTM Instanciation Error" and raises 0x80045002.
    std::shared_ptr<platform::hart::IDDComponents> GetOfflineComponents();
    /// The online set, building it (the offline set first) when it is missing.
    std::shared_ptr<platform::hart::IDDComponents> GetOnlineComponents();
    /// The DD library's information object, made on the first call.
    std::shared_ptr<platform::hart::KernelInformation> GetKernelInformation();
    /// The sets as they are now: nullptr before they are built and after the termination step.
    const std::shared_ptr<CDDComponents>& offline() const noexcept { return m_OfflineComponents; }
    const std::shared_ptr<CDDComponents>& online() const noexcept { return m_OnlineComponents; }

    /// The DD library (class) name of the instance; empty before InitNew or a load.
    const std::string& DDClass() const noexcept { return m_DDClass; }
    void SetDDClass(std::string ddClass) { m_DDClass = std::move(ddClass); }

    /// The configuration of the instance, read on first use.
    CPlinthParams& params();
    /// The configuration when it has been read; nullptr before.
    CPlinthParams* paramsIfRead() const noexcept { return m_Params.get(); }
    /// Whether parameter documents carry the long tag (configuration UseLongTag).
    bool PrmUseLongTag();

    /// A new audit-trail manager for the instance (Config), handed to the kernels of the sets
    /// that exist and to the job engine; the old one is ended first.
    void renewAuditTrail();
    /// Attaches the job engine to the instance (again, after Environment).
    void attachJobEngine();

    /// The optional device SDK manager; nullptr when none is installed or before the build.
    const ObjectPtr& SdkManager() const noexcept { return m_SDKManager; }
    /// Ends the SDK manager (its own failure is ignored) and lets it go.
    void terminateSdkManager() noexcept;

    /// The termination of the sets: each set after its data model's extension was found, then
    /// the watchers, the audit trail, the single-storage link and the SDK manager; every step
    /// is tried, and the sets are let go.
    void terminate() noexcept;
    /// Lets the DD library's information object go (the end of the instance).
    void releaseKernelInformation() noexcept { m_KernelInformation.reset(); }

private:
    std::shared_ptr<CDDComponents> buildOfflineSet();
    void buildOnlineSet();
    void setKernelFlags(platform::hart::IDDComponents& set, bool online);
    void ApplyRefreshDefaults();
    void SetReconnectRetryNo(platform::hart::IDDComponents& set);
    void SetHostLocale(platform::hart::IDDComponents& set);
    /// Creates the optional device SDK manager and ties it to the instance and its online channel.
    /// Makes the message object with its dialog provider, gives it to the offline set's GUI
    /// bridge and registers the offline watcher; nothing of it when the control library is absent.
    void makeMessageObject(const std::shared_ptr<CDDComponents>& set,
                           const std::shared_ptr<CDDDTMGUI>& gui);
    void connectSdkManager();
    void makeParams();
    /// Ends both sets, their watchers and the single-storage link, and forgets them.
    void endSets() noexcept;
    /// The failure path of a build: the user's message box, then 0x80045002.
    [[noreturn]] void failedBuild(const ComError& error);

    clsFDT12BusinessObject& m_owner;
    std::shared_ptr<CDDComponents> m_OfflineComponents;
    std::shared_ptr<CDDComponents> m_OnlineComponents;
    std::string m_DDClass;
    std::shared_ptr<platform::hart::KernelInformation> m_KernelInformation;
    std::shared_ptr<CPlinthParams> m_Params;
    std::shared_ptr<CDDSiStorManager> m_SingleStorage;
    std::shared_ptr<CDDBOWatcher> m_OnlineWatcher;
    std::shared_ptr<CDDBOWatcher> m_OfflineWatcher;
    // The control library's message object; nullptr when it could not be made.
    std::shared_ptr<platform::hart::IDDDTMGUI> m_MessageObject;
    std::shared_ptr<CAuditTrailManager> m_AuditTrail;
    ObjectPtr m_SDKManager;
};

} // namespace lib
