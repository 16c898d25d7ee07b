#pragma once

#include "tests/support/RecordingDebugTracer.h"

#include "platform/hart/IDDDTMGUI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// An IDDDTMGUI that keeps every call as plain values for tests to assert on, and answers what
/// the test set up (user-message answers, values a view holds, the value a user enters).
class RecordingGuiBridge : public platform::hart::IDDDTMGUI {
public:
    struct ObjectErrorCall {
        std::string name;
        std::int32_t itemIndex = 0;
        bool operator==(const ObjectErrorCall&) const = default;
    };
    struct ResponseCodeErrorCall {
        platform::hart::StatusByteArray statusBytes{};
        std::int16_t command = 0;
        std::int16_t transaction = 0;
        bool operator==(const ResponseCodeErrorCall&) const = default;
    };
    struct UserMessageCall {
        std::int32_t displayId = 0; ///< as the caller passed it in
        std::int32_t icon = 0;
        std::string title;
        std::string prompt;
        std::string helpString;
        std::int32_t delayTime = 0;
        std::string inputVariable; ///< DD name of the input variable; empty without one
        bool operator==(const UserMessageCall&) const = default;
    };
    struct LifeSignalCall {
        std::int32_t code = 0;
        /// The transaction of a code-3 signal; nullptr for other signal objects.
        std::shared_ptr<platform::hart::DDTransactionDef> transaction;
    };

    // What the bridge was told.
    std::vector<std::string> shownObjects;  ///< DD names, in call order
    std::vector<std::string> hiddenObjects; ///< DD names, in call order
    std::vector<ObjectErrorCall> objectErrors;
    std::vector<ResponseCodeErrorCall> responseCodeErrors;
    std::vector<std::string> evaluationErrors;
    std::vector<UserMessageCall> userMessages;
    std::vector<std::int32_t> hiddenMessages;
    std::vector<LifeSignalCall> lifeSignals;
    std::int32_t stopEditingCount = 0;
    std::vector<std::int32_t> heldLocks; ///< UI locks taken and not yet released
    /// Lines written through every trace object the bridge handed out.
    std::shared_ptr<std::vector<TraceCall>> traceLog = std::make_shared<std::vector<TraceCall>>();

    // What the bridge answers.
    std::int32_t userMessageAnswer = 0;
    std::int32_t nextDisplayId = 1;
    /// Value a user "enters" into the input variable of a message; Empty leaves it unchanged.
    platform::com::Variant enteredValue;
    /// Values views hold, by DD name; GetObjectValue answers Null for other names.
    std::map<std::string, platform::com::Variant> objectValues;

    void SetErrorHandler(const std::shared_ptr<platform::hart::IDDErrorHandler>& handler) override;
    std::shared_ptr<platform::hart::IDDErrorHandler> ErrorHandler() override;
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override;
    void SetLanguageID(const std::string& language) override { m_language = language; }
    std::string LanguageID() override { return m_language; }
    std::shared_ptr<platform::hart::IDDDebugTracer> TraceObject() override;
    void ShowObject(const platform::hart::WorkerDBEntry& object) override;
    void HideObject(const platform::hart::WorkerDBEntry& object) override;
    void ObjectError(const platform::hart::WorkerDBEntry& object, std::int32_t itemIndex) override;
    void ResponseCodeError(const platform::hart::StatusByteArray& statusBytes,
                           const platform::hart::DDTransactionDef& trans) override;
    void EvaluationError(const std::string& message) override;
    platform::com::Variant GetObjectValue(const platform::hart::WorkerDBEntry& object) override;
    std::int32_t
    ShowUserMessage(std::int32_t& displayId, std::int32_t icon, const std::string& title,
                    const std::string& prompt, const std::string& helpString,
                    std::int32_t delayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& inputVar) override;
    void HideUserMessage(std::int32_t displayId) override;
    void LifeSignal(std::int32_t code, const platform::com::Variant& signalObject) override;
    void StopCurrentEditing() override { ++stopEditingCount; }
    std::int32_t SetUILock() override;
    bool IsUILocked() override { return !heldLocks.empty(); }
    void ReleaseUILock(std::int32_t idLock) override;

    /// The exit lines that the trace objects wrote for the calls of `member` ("] member: ..."),
    /// in the order the calls ended.
    std::vector<std::string> exitsOf(const std::string& member) const;

private:
    std::shared_ptr<platform::hart::IDDErrorHandler> m_errorHandler;
    std::weak_ptr<platform::hart::IDDComponents> m_componentModel;
    std::string m_language = "en";
    std::int32_t m_nextLock = 1;
};

} // namespace testsupport
