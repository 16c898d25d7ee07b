#pragma once

#include "Lib/common/FDT12Utils.h"
#include "Lib/common/PlatformNames.h"
#include "Lib/common/clsFDT12PersistData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::com {
class PropertyBag;
class Stream;
} // namespace platform::com

namespace platform::hart {
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

class DtmCommunication;
class DtmComponentSets;
class DtmLifeCycle;
class clsFDT12BusinessObject;

/// The persistence and the parameters of a DTM instance: its data in the frame's property bag
/// (load and save), export and import through a stream, the block of IInternalFDT12Util, the
/// parameter documents (IDtmParameter) and the frame's parameter notices (IFdtEvents).
///
/// Holds what a load read until the sets take it: the persisted items of both sets, the states
/// to restore and the device SDK manager's data. Owned by the business object, which it points
/// back to.
class DtmPersistence {
public:
    explicit DtmPersistence(clsFDT12BusinessObject& owner);
    ~DtmPersistence();
    DtmPersistence(const DtmPersistence&) = delete;
    DtmPersistence& operator=(const DtmPersistence&) = delete;

    // ---- the frame's property bag
    // -------------------------------------------------------------------
    /// Loads the instance's stored data; the sets take it when they are built. The whole bag is
    /// read before anything changes: a bag that cannot be read raises 0x80041005, an unknown
    /// layout version 0x80041006 (both from "Framewright Intern"), and the instance stays as it
    /// was. Moves the DtmState to 3 (loaded) from 0, 1, 2 and 11.
    void Class_ReadProperties(const platform::com::PropertyBag& bag);
    /// Saves the instance's data: from the live sets (which marks the data set saved and tells
    /// the frame the parameters), or, before they are built, the data it was loaded with.
    void Class_WriteProperties(platform::com::PropertyBag& bag);

    // ---- IDtmImportExport and IInternalFDT12Util
    // ----------------------------------------------------
    bool Export(const std::shared_ptr<platform::com::Stream>& stream);
    /// Takes the values of exported data into the data set (built first from the instance's own
    /// data where it is not yet): a value the data hold as given, by their device or their
    /// user, is the user's and marked to be written, unless the instance holds it as its
    /// device's already; one they hold as nobody's is nobody's. Data without givers have them
    /// inferred from their own marks and record of their device; the instance keeps its own.
    bool Import(const std::shared_ptr<platform::com::Stream>& stream);
    Variant GetPersistentData();
    void SetPersistentData(const Variant& data);

    // ---- IDtmParameter and the frame's parameter notices
    // --------------------------------------------
    std::string GetParameters(const std::string& parameterPath);
    bool SetParameters(const std::string& parameterPath, const std::string& xmlDocument);
    bool OnChildParameterChanged(const std::string& systemTag);
    bool OnParameterChanged(const std::string& systemTag, const std::string& parameter);

    // ---- what the build of the sets restores
    // --------------------------------------------------------
    const PersistItems& offlineItems() const noexcept { return m_OfflinePersistItems; }
    const PersistItems& onlineItems() const noexcept { return m_OnlinePersistItems; }
    std::int32_t dataSetStateToRestore() const noexcept { return m_DataSetStateToRestore; }
    std::int32_t storageStateToRestore() const noexcept { return m_StorageStateToRestore; }
    /// The device SDK manager's data as the bag held them; missing when it held none.
    const Variant& sdkManagerData() const noexcept { return m_SDKManagerPersistent; }
    /// Who gave a value of the data set `dataSet` that a file written before givers were stored
    /// holds: a value marked to be written is the user's, one the instance's record of the
    /// device holds alike the device's, any other the user's when it differs from the DD's
    /// default, else nobody's; each compared in its own unit.
    FDT12Utils::GiverInference dataSetGiverInference(platform::hart::IDDWorkerDB& dataSet) const;

private:
    DtmLifeCycle& life() const noexcept;
    DtmComponentSets& sets() const noexcept;
    DtmCommunication& communication() const noexcept;
    struct StoredData;
    /// Reads the whole of `bag` without changing the instance; raises as Class_ReadProperties.
    StoredData readStoredData(const platform::com::PropertyBag& bag) const;
    /// Takes `data` over. While the sets exist they belong to one DD: data of another raises
    /// E_INVALIDARG and changes nothing.
    void applyStoredData(StoredData data);
    /// Rebuilds both item lists from the live sets; every step's failure only leaves its items out.
    /// The record of the device keeps each entry of the one before that the device gave and
    /// whose variable the online image no longer holds as available, unless the image holds a
    /// later value the device gave, aged since, which it records in its place.
    void collectPersistItems();
    /// The data-set part of collectPersistItems.
    void collectDataSetItems();
    /// The data-set lock around a parameter write, with the user's messages.
    bool writeParameters(const std::string& parameterPath, const std::string& xmlDocument);
    /// The parameter document with the DD folder's bus categories and languages filled in.
    std::string buildParameters(const std::string& parameterPath);

    clsFDT12BusinessObject& m_owner;
    PersistItems m_OfflinePersistItems;
    PersistItems m_OnlinePersistItems;
    std::int32_t m_DataSetStateToRestore = 0;
    std::int32_t m_StorageStateToRestore = 0;
    Variant m_SDKManagerPersistent;
};

} // namespace lib
