// How the kernel judges a reply of the simulated device: the response code or communication
// status that reply carried becomes the error of the reply's variables and the text of
// "__TSY__LastCommunicationError".
#include "Lib/kernel/CHARTKernel.h"

#include "tests/support/SampleOnlineSet.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using testing::StartsWith;

/// The English segment of a multi-language text.
std::string english(const std::string& text) {
    return text.substr(0, text.find('|'));
}

class CHARTKernelEvaluateResponse : public testsupport::SampleOnlineSetTest {};

TEST_F(CHARTKernelEvaluateResponse, ForcedRepliesGiveTheirResultCodeAndText) {
    // Command 1 "read_pv" defines code 6 as an error (type 6) and code 8 as a warning (type 1).
    constexpr std::int32_t kDDError = 0x100000;
    const struct {
        const char* what;
        std::function<void(devices::sim::SimHartDevice&)> reply;
        std::int32_t errorCode; ///< of the reply's data variable "pressure_value"
        std::string text;       ///< its English error text, also __TSY__LastCommunicationError's
        bool wholeText = false; ///< `text` is the whole stored text (the DD's own, untranslated)
    } cases[] = {
        {"success", [](auto&) {}, 0, ""},
        {"a warning the DD defines", [](auto& d) { d.forceCode(1, 8, 1, true); }, 0,
         "Warning: update failure|de|Warnung: Aktualisierungsfehler:The sensor delivers no valid "
         "value|de|Der Sensor liefert keinen gültigen Wert",
         true},
        {"an error the DD defines", [](auto& d) { d.forceCode(1, 6); }, kDDError,
         "Device-specific command error|de|Gerätespezifischer Befehlsfehler:", true},
        {"an undefined code with a text", [](auto& d) { d.forceCode(1, 16); }, 16,
         "Access restricted"},
        {"an undefined code without a text of its own", [](auto& d) { d.forceCode(1, 9); }, 9,
         "specific error"},
        // Busy five times: every send is used up, and the last answer is judged.
        {"busy, which the command does not define", [](auto& d) { d.forceCode(1, 32, 5); }, 32,
         "Device is busy"},
        {"communication status bit 0", [](auto& d) { d.commError(0x01, 1, {1}); }, 0x81,
         "Communication error"},
        {"communication status bit 1", [](auto& d) { d.commError(0x02, 1, {1}); }, 0x82,
         "Buffer overflow"},
        {"communication status bit 2, which has no text",
         [](auto& d) { d.commError(0x04, 1, {1}); }, 0x84, ""},
        {"communication status bit 3", [](auto& d) { d.commError(0x08, 1, {1}); }, 0x88,
         "Longitudinal parity error"},
        {"communication status bit 4", [](auto& d) { d.commError(0x10, 1, {1}); }, 0x90,
         "Framing error"},
        {"communication status bit 5", [](auto& d) { d.commError(0x20, 1, {1}); }, 0xA0,
         "Overrun error"},
        {"communication status bit 6", [](auto& d) { d.commError(0x40, 1, {1}); }, 0xC0,
         "Vertical parity error"},
        {"the lowest of several bits", [](auto& d) { d.commError(0x18, 1, {1}); }, 0x98,
         "Longitudinal parity error"},
        {"a communication status without a flag", [](auto& d) { d.commError(0x00, 1, {1}); }, 1,
         "Communication error"},
    };
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An error from an earlier row would be kept: the evaluation marks only clean variables.
        workerDB()->SetVariableError(variableRef("pressure_value"), 0, "");
        c.reply(device());
        auto command = kernel()->GetCommand(DDObjectRef("read_pv", DDObjectKind::Command));
        ASSERT_TRUE(command);
        kernel()->ExecuteCommand(*command, 0);

        const auto value = stored("pressure_value");
        EXPECT_EQ(value.ErrorCode(), c.errorCode);
        EXPECT_TRUE(value.Available());
        const auto lastError = stored("__TSY__LastCommunicationError").Value().toString();
        if (c.wholeText) {
            EXPECT_EQ(value.ErrorText(), c.text);
        } else {
            EXPECT_EQ(english(value.ErrorText()), c.text);
            if (!c.text.empty()) {
                EXPECT_THAT(value.ErrorText(), StartsWith(c.text + "|"));
            }
        }
        // A result of 0 (a warning included) leaves no communication error behind.
        EXPECT_EQ(lastError, c.errorCode == 0 ? std::string() : value.ErrorText());
        device().clearScript();
    }
}

} // namespace
