#pragma once

#include "tests/support/KernelComponents.h"

#include "platform/com/Variant.h"
#include "platform/hart/DDVariable.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// A recording bridge whose user answers the messages in turn from a script: each entry is the
/// answer and the value entered into the message's input variable (Empty: none). When the
/// script is used up, `userMessageAnswer` answers.
class ScriptedGuiBridge : public HandlerAwareGuiBridge {
public:
    struct Reply {
        std::int32_t answer = 0;
        platform::com::Variant entered;
    };
    std::deque<Reply> replies;
    /// The input variables of the messages, as they were handed in (before the user's entry).
    std::vector<std::optional<platform::hart::DDVariable>> inputs;

    std::int32_t
    ShowUserMessage(std::int32_t& displayId, std::int32_t icon, const std::string& title,
                    const std::string& prompt, const std::string& helpString,
                    std::int32_t delayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& inputVar) override {
        inputs.push_back(inputVar ? std::optional(*inputVar) : std::nullopt);
        Reply reply{userMessageAnswer, {}};
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        enteredValue = reply.entered;
        const auto saved = userMessageAnswer;
        userMessageAnswer = reply.answer;
        const auto answer = RecordingGuiBridge::ShowUserMessage(displayId, icon, title, prompt,
                                                                helpString, delayTime, inputVar);
        userMessageAnswer = saved;
        return answer;
    }
};

} // namespace testsupport
