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
         "Access restricted (response code 16)"},
        {"an undefined code without a text of its own", [](auto& d) { d.forceCode(1, 9); }, 9,
         "specific error (response code 9)"},
        // Past code 64 the ids 1700 + code hold other texts (host labels from 1800 on).
        {"a warning HART keeps, past the response-code texts",
         [](auto& d) { d.forceCode(1, 111, 1, true); }, 0, "specific error (response code 111)"},
        {"an undefined code past the response-code texts", [](auto& d) { d.forceCode(1, 117); },
         117, "specific error (response code 117)"},
        // Busy five times: every send is used up, and the last answer is judged.
        {"busy, which the command does not define", [](auto& d) { d.forceCode(1, 32, 5); }, 32,
         "Device is busy (response code 32)"},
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

TEST_F(CHARTKernelEvaluateResponse, ResponseCodeTypesUpToTwoSucceedAndFromThreeOnFail) {
    // The rule of the response-code evaluation: a code of type 0 (success), 1 (warning) or 2
    // (data-entry warning) leaves the transaction's values without error; types 3 (data-entry
    // error), 4 (mode error), 5 (process error) and 6 (other error) mark them with the DD's error
    // and leave the code's text as the last communication error. A write the device answers with
    // "Lower range value too high" did not happen.
    constexpr std::int32_t kDDError = 0x100000;
    const struct {
        const char* what;
        const char* command;
        std::int32_t code;    ///< the response code the device answers with; 0: no forced code
        std::int32_t type;    ///< the type the command defines for it
        const char* variable; ///< a variable of the reply; empty when the reply carries none
        const char* text;     ///< the English description of the code
    } cases[] = {
        {"success", "write_pv_damping_value", 0, 0, "pv_damping", ""},
        {"a warning", "read_pv", 8, 1, "pressure_value", "Warning: update failure"},
        {"a data-entry warning", "write_pv_damping_value", 8, 2, "pv_damping",
         "Warning: set to nearest possible value"},
        {"a data-entry error", "write_pv_range_values", 9, 3, "lower_range_value",
         "Lower range value too high"},
        {"a mode error", "write_pv_damping_value", 7, 4, "pv_damping", "In write protect mode"},
        {"a process error", "set_pv_upper_range_value", 9, 5, "", "Applied process too high"},
        {"another error", "write_pv_damping_value", 6, 6, "pv_damping",
         "Device-specific command error"},
    };
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto command = kernel()->GetCommand(DDObjectRef(c.command, DDObjectKind::Command));
        ASSERT_TRUE(command);
        // The row's code is the one the command defines, with the type the row names.
        if (c.code != 0) {
            const auto* defined =
                command->Transactions().Item(1).ResponseCodes().ItemByCode(c.code);
            if (!defined)
                defined = command->ResponseCodes().ItemByCode(c.code);
            ASSERT_TRUE(defined);
            EXPECT_EQ(defined->Type(), c.type);
            const auto number = command->Number();
            device().forceCode(number, static_cast<std::uint8_t>(c.code), 1,
                               /*dataOnError=*/c.type <= 2);
        }
        if (*c.variable != 0)
            workerDB()->SetVariableError(variableRef(c.variable), 0, "");
        kernel()->ExecuteCommand(*command, 0);

        const bool fails = c.type >= 3;
        if (*c.variable != 0) {
            const auto value = stored(c.variable);
            EXPECT_EQ(value.ErrorCode(), fails ? kDDError : 0);
            if (fails) {
                EXPECT_THAT(value.ErrorText(), StartsWith(c.text));
            }
        }
        const auto lastError = stored("__TSY__LastCommunicationError").Value().toString();
        if (fails) {
            EXPECT_THAT(lastError, StartsWith(c.text));
        } else {
            EXPECT_EQ(lastError, "");
        }
        device().clearScript();
    }
}

} // namespace
