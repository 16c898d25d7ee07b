#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/MethodOutcomes.h"
#include "platform/hart/IDDComponents.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lib {

/// The component set: builds, wires and hands out the parts that execute one DD for one data
/// set (kernel, kernel guard, the DD library's information object, worker database, GUI bridge,
/// command channel). The kernel, the guard, the information object and the channel are created
/// by the ProgIDs the set is configured with; each part refers back to the set.
///
/// The set owns its parts; each part's back-reference to it is a cycle that PrepareTermination
/// breaks (it clears the back-references, then drops the parts), so the owner must call it
/// before letting the set go. Create it with std::make_shared or by ProgID: Initialize hands the
/// parts shared_from_this(). Single-threaded; a call may arrive while another one still runs
/// (the parts run nested message loops).
class CDDComponents : public platform::hart::IDDComponents,
                      public std::enable_shared_from_this<CDDComponents> {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.CDDComponents";
    /// ProgIDs of the parts the set always makes itself; a class registered under one of the
    /// first two replaces the library's own worker database or GUI bridge.
    static constexpr std::string_view WorkerDBClass = "TSYHKV_H__301Lib.CDDWorkerDB";
    static constexpr std::string_view DTMGUIClass = "TSYHKV_H__301Lib.CDDDTMGUI";
    static constexpr std::string_view BuiltinLibClass = "TSYHKV_H__301Lib.CDDBuiltinLib";
    /// The up/download menu until the DD library names its own.
    static constexpr std::string_view DefaultUpDownloadMenu = "__TSY__upload_variables";

    /// Makes the library's own GUI bridge. The bridge lives in the job engine's folder above the
    /// set, so it installs its maker here when the library is loaded rather than the set naming
    /// its class.
    using GUIBridgeMaker = std::function<std::shared_ptr<platform::hart::IDDDTMGUI>()>;
    static void InstallOwnGUIBridge(GUIBridgeMaker maker);

    // IDDComponents
    std::shared_ptr<platform::hart::IDDKernel> DDKernel() override { return m_DDKernel; }
    std::shared_ptr<platform::hart::IDDKernel> DDKernelExtension() override {
        return m_DDKernelExtension;
    }
    std::shared_ptr<platform::hart::KernelInformation> KernelInformation() override {
        return m_KernelInformation;
    }
    /// A new builtin library object of class DDBuitlinLibName, bound to the set and initialised
    /// for one method run; the set keeps none of them. Errors reach the caller.
    std::shared_ptr<platform::hart::IDDBuiltinLib>
    DDBuiltinLib(const platform::hart::WorkerDBEntry& CurrentObject,
                 const std::string& CurrentMethodName) override;
    std::shared_ptr<platform::hart::IDDWorkerDB> DDWorkerDB() override { return m_DDWorkerDB; }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDGUI() override { return m_DDDTMGUI; }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTComm() override {
        return m_HARTCommWrapper;
    }
    /// The synchronous transfers (see SynchronousTransfer): each returns when the device
    /// commands are done. A set without parts raises E_POINTER.
    void Upload(const std::optional<platform::hart::DDObjectRef>& Definition) override;
    void Download(const std::optional<platform::hart::DDObjectRef>& Definition) override;
    void WriteChanges() override;

    // Class interface: the parts can be replaced, the class names and flags read and written.
    void SetDDKernel(std::shared_ptr<platform::hart::IDDKernel> kernel) {
        m_DDKernel = std::move(kernel);
    }
    void SetDDKernelExtension(std::shared_ptr<platform::hart::IDDKernel> kernel) {
        m_DDKernelExtension = std::move(kernel);
    }
    void SetKernelInformation(std::shared_ptr<platform::hart::KernelInformation> information) {
        m_KernelInformation = std::move(information);
    }
    void SetDDWorkerDB(std::shared_ptr<platform::hart::IDDWorkerDB> workerDB) {
        m_DDWorkerDB = std::move(workerDB);
    }
    std::shared_ptr<platform::hart::IDDDTMGUI> DDDTMGUI() const { return m_DDDTMGUI; }
    void SetDDDTMGUI(std::shared_ptr<platform::hart::IDDDTMGUI> gui) {
        m_DDDTMGUI = std::move(gui);
    }
    std::shared_ptr<platform::hart::IDDCommWrapper> HARTCommWrapper() const {
        return m_HARTCommWrapper;
    }
    void SetHARTCommWrapper(std::shared_ptr<platform::hart::IDDCommWrapper> comm) {
        m_HARTCommWrapper = std::move(comm);
    }

    const std::string& KernelClass() const noexcept { return m_KernelClass; }
    void SetKernelClass(std::string progId) { m_KernelClass = std::move(progId); }
    const std::string& KernelExtensionClass() const noexcept { return m_KernelExtensionClass; }
    void SetKernelExtensionClass(std::string progId) { m_KernelExtensionClass = std::move(progId); }
    const std::string& CommWrapperClass() const noexcept { return m_CommWrapperClass; }
    void SetCommWrapperClass(std::string progId) { m_CommWrapperClass = std::move(progId); }
    /// The DD library's data model: the DD class name, "." and "DDDataModel".
    const std::string& DataModelClass() const noexcept { return m_DataModelClass; }
    void SetDataModelClass(std::string progId) { m_DataModelClass = std::move(progId); }
    const std::string& UpDownloadMenuName() const noexcept { return m_UpDownloadMenuName; }
    void SetUpDownloadMenuName(std::string name) { m_UpDownloadMenuName = std::move(name); }
    /// Kept for the callers; the set does not read it.
    bool IsSynchronized() const noexcept { return m_IsSynchronized; }
    void SetIsSynchronized(bool value) noexcept { m_IsSynchronized = value; }
    const std::string& DDBuitlinLibName() const noexcept { return m_DDBuitlinLibName; }
    void SetDDBuitlinLibName(std::string progId) { m_DDBuitlinLibName = std::move(progId); }

    /// The ProgID of the DD library's information object: the data-model class up to its first
    /// "." (all of it without one), then ".KernelInformation".
    static std::string KernelInformationClass(std::string_view dataModelClass);

    /// Builds and wires the parts in their fixed order, loads the DD, its default data and its
    /// optimisation file. With `SecureKernel` false the kernel itself is the guarded entry.
    /// A part that cannot be created or fails raises to the caller; the parts made so far stay
    /// (PrepareTermination ends them). Default data and the menu name tolerate failures, and
    /// problems of the optimisation file are traced at level -1.
    void Initialize(bool SecureKernel);
    /// Clears every part's back-reference, then drops the parts; the information object, the
    /// names and the flag stay. Never raises; a second call does nothing.
    void PrepareTermination() noexcept;

    /// Method runs are recorded while they run, so that each learns how it ended: a DD's method
    /// body returns normally whether its run went through or ended aborted, and only the builtin
    /// object that served the run knows. Runs nest (a method started by another one, the abort
    /// methods of a run), and a nested run ends before the run that started it.
    ///
    /// Opens the record of a run that starts now and answers its id (never 0). The builtin
    /// objects the set makes until that run ends belong to it, unless a run started meanwhile
    /// holds them.
    std::uint64_t BeginMethodRun();
    /// The run that a builtin object made now belongs to: the innermost open one; 0 when no run
    /// is open.
    std::uint64_t CurrentMethodRun() const noexcept;
    /// The builtin object of run `run` reports that the run ended aborted; a report for a run
    /// whose record is closed (or for 0) is dropped.
    void NoteAbortedRun(std::uint64_t run, MethodAbort abort);
    /// Closes the record of `run` and answers how the run ended: the abort its builtin object
    /// reported, nullopt when the run went through.
    std::optional<MethodAbort> EndMethodRun(std::uint64_t run);

private:
    std::shared_ptr<platform::hart::IDDKernel> m_DDKernel;
    std::shared_ptr<platform::hart::IDDKernel> m_DDKernelExtension;
    std::shared_ptr<platform::hart::KernelInformation> m_KernelInformation;
    std::shared_ptr<platform::hart::IDDWorkerDB> m_DDWorkerDB;
    std::shared_ptr<platform::hart::IDDDTMGUI> m_DDDTMGUI;
    std::shared_ptr<platform::hart::IDDCommWrapper> m_HARTCommWrapper;
    std::string m_KernelClass = "TSYHKV_H__301Lib.CHARTKernel";
    std::string m_KernelExtensionClass = "TSYHKV_H__301Lib.CSecureKernel";
    std::string m_CommWrapperClass;
    std::string m_DataModelClass;
    std::string m_UpDownloadMenuName;
    bool m_IsSynchronized = false;
    std::string m_DDBuitlinLibName;
    /// The open method runs, innermost last: each run's id and the abort reported for it.
    std::vector<std::pair<std::uint64_t, std::optional<MethodAbort>>> m_openRuns;
    std::uint64_t m_lastRun = 0;
};

} // namespace lib
