#pragma once

#include "Lib/common/interfaces/IKernelAuditTrail.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDVariable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/// An audit-trail manager that answers the mode the test sets and records, in call order, the
/// transactions opened and closed (with their ids) and the events sent. Documents are plain
/// texts naming the kind, the variable and the values, so that a test can tell them apart.
class RecordingAuditTrail : public lib::IKernelAuditTrail {
public:
    std::int32_t mode = 0;
    /// What DownloadRunning answers; SetDownloadRunning changes it.
    bool downloadRunning = false;
    bool autEventsEnabled = false;
    /// What OnStartTransaction answers.
    bool acceptTransactions = true;
    /// OnAuditTrailEvent and OnEndTransaction raise after recording, as a broken frame might.
    bool failCalls = false;
    /// "start <id>", "event <document>", "end <id>", "downloadRunning <true|false>".
    std::vector<std::string> calls;

    std::int32_t auditTrailMode() override { return mode; }
    bool DownloadRunning() const override { return downloadRunning; }
    void SetDownloadRunning(bool running) override {
        downloadRunning = running;
        calls.push_back(running ? "downloadRunning true" : "downloadRunning false");
    }
    bool AUTEventsEnabled() const override { return autEventsEnabled; }
    void SetAUTEventsEnabled(bool enabled) override { autEventsEnabled = enabled; }
    bool OnStartTransaction(const std::string& invokeId) override {
        calls.push_back("start " + invokeId);
        return acceptTransactions;
    }
    bool OnEndTransaction(const std::string& invokeId) override {
        calls.push_back("end " + invokeId);
        failIfAsked();
        return true;
    }
    void OnAuditTrailEvent(const std::string& document) override {
        calls.push_back("event " + document);
        failIfAsked();
    }
    std::string GetAuditTrailDeviceVariableEventDocument(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue, const platform::com::Variant& oldValue) override {
        return "device " + describe(variable, label, newValue, oldValue);
    }
    std::string GetAuditTrailInstanceVariableEventDocument(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue, const platform::com::Variant& oldValue) override {
        return "instance " + describe(variable, label, newValue, oldValue);
    }
    std::string GetAuditTrailFunctionEventDocument(const std::string& text) override {
        return "function " + text;
    }

private:
    static std::string describe(const platform::hart::DDVariable& variable,
                                const std::string& label, const platform::com::Variant& newValue,
                                const platform::com::Variant& oldValue) {
        return variable.Definition().Name() + " " + label + " " + newValue.toString() + "<-" +
               oldValue.toString();
    }
    void failIfAsked() const {
        if (failCalls)
            throw platform::com::ComError(platform::com::E_FAIL, "RecordingAuditTrail",
                                          "the frame refused the audit call");
    }
};

} // namespace testsupport
