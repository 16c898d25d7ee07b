#pragma once

#include "tests/support/StubCommWrapper.h"

#include <cstdint>
#include <memory>

namespace testsupport {

/// A command channel that reaches no device, for component sets whose tests never send a command:
/// it keeps its component set, initialises without doing anything, and answers Emulate as it was
/// built (a set in emulation reads nothing from a device; one that is not takes its values as
/// they stand). SetEmulate does not change that answer. The result of the last command is kept
/// for whoever sets it; sending a command still raises, as in every stub.
class QuietChannel : public StubCommWrapper {
public:
    explicit QuietChannel(bool emulating = false) : m_emulating(emulating) {}

    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& model) override {
        m_model = model;
    }
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        return m_model.lock();
    }
    void Initialize() override {}
    bool Emulate() override { return m_emulating; }
    void SetEmulate(bool) override {}
    std::int32_t LastResult() override { return m_lastResult; }
    void SetLastResult(std::int32_t result) override { m_lastResult = result; }

private:
    bool m_emulating;
    std::int32_t m_lastResult = 0;
    std::weak_ptr<platform::hart::IDDComponents> m_model;
};

} // namespace testsupport
