#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/interfaces/DtmStates.h"
#include "Lib/dtm/DtmEntryPoints.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::fdt {
class IDtmEvents;
class IFdtContainer;
} // namespace platform::fdt

namespace platform::hart {
class KernelInformation;
}

namespace lib {

class CAsnycDataHandler;
class CXMLTester;
class clsFDT12BusinessObject;

/// The life cycle of one DTM instance and the guard of its FDT entry points: the DtmState, the
/// frame's first calls (Environment, InitNew, Config), the instance language, private dialogs,
/// PrepareToDelete and PrepareToRelease, and the termination step. It also holds what every
/// other part of the business object reads: the system tag, the container, the schema folder,
/// the frame user, the job engine, the XML tester and the instance's temporary files.
///
/// Owned by the business object, which it points back to; the other parts reach it through that.
class DtmLifeCycle {
public:
    /// Makes the job engine, which starts its step timer at once: raises ComError E_UNEXPECTED
    /// when no dispatcher is installed on the thread.
    explicit DtmLifeCycle(clsFDT12BusinessObject& owner);
    ~DtmLifeCycle();
    DtmLifeCycle(const DtmLifeCycle&) = delete;
    DtmLifeCycle& operator=(const DtmLifeCycle&) = delete;

    // ---- the state and its guard ----------------------------------------------------------------
    std::int32_t DtmState() const noexcept { return m_DtmState; }
    /// Stores the number; no transition is checked. A job step waiting for the change runs at once.
    void SetDtmState(std::int32_t state);
    /// A job step waiting for a change runs at once instead of at its timer's next tick.
    void WakeJobEngine();
    /// Stores the number without waking the job engine: an entry point moves the state itself
    /// before it queues any job.
    void storeState(std::int32_t state) noexcept { m_DtmState = state; }
    /// Whether the state table lets `entry` run in the current state.
    bool accepts(DtmEntry entry) const noexcept { return dtmEntryPoint(entry).accepts(m_DtmState); }
    /// The guard of every FDT entry point: refuses a state the entry point does not accept with
    /// `refusal`, runs `work` otherwise, and turns an error of `work` into a trace line and
    /// `refusal`.
    template <class Answer, class Work>
    Answer guarded(DtmEntry entry, Answer refusal, Work&& work) noexcept;
    /// The guard of the entry points whose errors reach the frame as the call's error: refuses a
    /// state the entry point does not accept with `refusal`, runs `work` otherwise.
    template <class Answer, class Work>
    Answer stateChecked(DtmEntry entry, Answer refusal, Work&& work);

    // ---- IDtm: start, language, private dialogs, end
    // ---------------------------------------------
    bool Environment(const std::string& systemTag,
                     const std::shared_ptr<platform::fdt::IFdtContainer>& container);
    bool InitNew(const std::string& deviceType);
    bool Config(const std::string& userInformation);
    bool SetLanguage(std::int32_t languageId);
    bool PrivateDialogEnabled(bool enabled);
    bool PrepareToDelete();
    bool PrepareToRelease();
    /// Ends everything the builds wired together; every step is tried, and the job engine is
    /// detached whatever failed before. A second call finds almost nothing left to do.
    void PrepareTermination();
    /// The end of the instance: the termination step, the temporary files deleted, the job engine
    /// (detached) and the container let go.
    void end() noexcept;

    // ---- the instance in the frame
    // ----------------------------------------------------------------
    const std::string& systemTag() const noexcept { return m_SystemTag; }
    const std::shared_ptr<platform::fdt::IFdtContainer>& container() const noexcept {
        return m_ParentContainer;
    }
    const std::string& schemaPath() const noexcept { return m_SchemaPath; }
    bool privateDialogsEnabled() const noexcept { return m_PrivateDialogsEnabled; }
    /// The frame-event interface of the container; nullptr without container or interface.
    std::shared_ptr<platform::fdt::IDtmEvents> frameEvents() const;
    /// Tells the frame (IDtmEvents::OnFunctionChanged) that the function list changed; nothing
    /// when the container does not offer IDtmEvents. The frame's errors pass.
    void NotifyFunctionsChanged();
    /// Writes "FDT-Call: " + `text` at level 0 to the offline GUI bridge's trace; dropped until
    /// the offline set exists. Never raises.
    void TraceFdtCall(const std::string& text) noexcept;

    // ---- the frame user
    // ----------------------------------------------------------------------------
    /// The user level Config read: 0 observer, 1 operator, 2 maintenance, 3 planning engineer.
    std::int32_t UserLevel() const noexcept { return m_UserLevel; }
    /// An instance never configured counts as observer.
    bool IsObserver() const noexcept { return m_UserLevel == 0; }
    bool IsUserRoleSufficient() const noexcept { return !IsObserver(); }
    /// Writes the user information Config read into the host variables of the sets, once.
    void WriteUserInformation();

    // ---- the instance language
    // ----------------------------------------------------------------------
    std::int32_t languageLcid() const noexcept { return m_LanguageLcid; }
    /// The two-letter code multi-language texts are picked by.
    const std::string& languageCode() const noexcept { return m_LanguageCode; }
    /// German, English and French: the languages of a DD folder without a list of its own.
    static inline const std::vector<std::int32_t> kDefaultLanguages = {1031, 1033, 1036};
    /// The DD folder's "DtmSupportedLanguages.xml": missing (or empty), no readable XML, or the
    /// language ids it lists in its order, leaving out what is no whole non-zero number.
    struct LanguageList {
        enum class Kind { Missing, Broken, Listed } kind;
        std::vector<std::int32_t> ids;
    };
    static LanguageList ReadSupportedLanguages(platform::hart::KernelInformation& information);

    // ---- parts every other part uses
    // ----------------------------------------------------------------
    /// The instance's job engine; present from creation until the instance ends.
    CAsnycDataHandler& jobEngine() const { return *m_JobEngine; }
    /// The validation of the documents the instance produces; nullptr after the termination step.
    CXMLTester* xmlTester() const noexcept { return m_XmlTester.get(); }
    /// Makes a new file holding `bytes` in the temporary folder (named "TSY", random characters
    /// and `extension`) that the instance deletes when it ends; these are the only files it
    /// deletes. The instance holds it locked meanwhile (platform::win::TempFileLock::Held).
    /// Raises ComError E_FAIL with the system's reason when the file cannot be made or written.
    std::filesystem::path CreateTempFile(std::string_view extension, std::string_view bytes = {});

    /// One error line "<callName> failed: <error>" into the offline set's trace; for failures
    /// the instance answers with a refusal or a fallback instead of passing them on.
    void traceFailure(const std::string& callName, const ComError& error) noexcept;

private:
    /// One line into the offline set's trace, when there is one; a failing tracer is passed over.
    void traceLine(std::int32_t level, const std::string& text) noexcept;
    bool registeredDtmKey() const;

    clsFDT12BusinessObject& m_owner;
    std::int32_t m_DtmState = kDtmStateCreated;
    std::string m_SystemTag;
    std::shared_ptr<platform::fdt::IFdtContainer> m_ParentContainer;
    std::string m_SchemaPath;
    bool m_PrivateDialogsEnabled = true;
    std::int32_t m_LanguageLcid = 1033;
    std::string m_LanguageCode = "en";
    std::int32_t m_UserLevel = 0;
    std::string m_ProjectName;
    std::string m_UserName;
    std::uint8_t m_Administrator = 0;
    std::uint8_t m_OemService = 0;
    std::string m_LoginLocation;
    std::string m_SessionDescription;
    bool m_UserInfoPending = false;
    std::vector<std::filesystem::path> m_TempFiles;
    std::unique_ptr<CXMLTester> m_XmlTester;
    std::shared_ptr<CAsnycDataHandler> m_JobEngine;
};

template <class Answer, class Work>
Answer DtmLifeCycle::guarded(DtmEntry entry, Answer refusal, Work&& work) noexcept {
    const auto& point = dtmEntryPoint(entry);
    if (!point.accepts(m_DtmState)) {
        if (point.tracesRefusal)
            TraceFdtCall(point.callName());
        return refusal;
    }
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception&) {
        // Nothing the instance calls may fail the frame's call: the frame hears the refusal.
        traceFailure(point.callName(), currentError());
        return refusal;
    }
}

template <class Answer, class Work>
Answer DtmLifeCycle::stateChecked(DtmEntry entry, Answer refusal, Work&& work) {
    const auto& point = dtmEntryPoint(entry);
    if (!point.accepts(m_DtmState)) {
        if (point.tracesRefusal)
            TraceFdtCall(point.callName());
        return refusal;
    }
    return std::forward<Work>(work)();
}

} // namespace lib
