/*
 * Stands in for an audit-trail manager: the transaction and event callbacks append a short text to
 * one shared list, so a test can compare their order in a single assertion. The document builders
 * record nothing themselves; their flat text reaches the list when it is handed back through the
 * event callback. The mode and the start answer are plain fields for a test to set beforehand.
 */
#pragma once

#include "Lib/kernel/IKernelAuditTrail.h"
#include "platform/com/Variant.h"
#include "platform/hart/DDVariable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kerneltest {

/// An audit-trail manager that records what the kernel asked of it.
class RecordingAuditTrail : public lib::IKernelAuditTrail {
public:
    using DDVariable = platform::hart::DDVariable;
    using Variant = platform::com::Variant;

    std::int32_t mode = 0;
    // Answers OnStartTransaction. The call is recorded before the answer is given, so a refused
    // start still leaves "start" in the list.
    bool accept = true;
    std::vector<std::string> calls;

    std::int32_t auditTrailMode() override { return mode; }
    bool OnStartTransaction(const std::string&) override {
        calls.push_back("start");
        return accept;
    }
    bool OnEndTransaction(const std::string&) override {
        calls.push_back("end");
        return true;
    }
    void OnAuditTrailEvent(const std::string& document) override {
        calls.push_back("event " + document);
    }
    std::string GetAuditTrailDeviceVariableEventDocument(const DDVariable& variable,
                                                         const std::string& label,
                                                         const Variant& newValue,
                                                         const Variant& oldValue) override {
        // The new value stands before the old one: variable v with label L going from 1 to 2 reads
        // "device v L 2<-1".
        return "device " + variable.Definition().Name() + " " + label + " " + newValue.toString() +
               "<-" + oldValue.toString();
    }
    std::string GetAuditTrailInstanceVariableEventDocument(const DDVariable& variable,
                                                           const std::string& label,
                                                           const Variant& newValue,
                                                           const Variant& oldValue) override {
        return "instance " + variable.Definition().Name() + " " + label + " " +
               newValue.toString() + "<-" + oldValue.toString();
    }
    std::string GetAuditTrailFunctionEventDocument(const std::string& text) override {
        return "function " + text;
    }
};

} // namespace kerneltest
