// Feeds what a user hands the frame host to its readers: values typed for the variables of a
// parameter document (numbers far beyond what any integer holds among them), instance files,
// and the answers typed to a DTM's dialogs.
// Besides the sanitizers' findings it stops on an error other than the documented ones, when an
// accepted whole number is not written as the integer it stands for, when an instance file that
// reads is not the bag its text gives, and when an answer that is taken does not suit the dialog.
//
// Input: a selector, then the variable and the value, the file, or the dialog and the answers.

#include "frame/InstanceFile.h"
#include "frame/ParameterDocument.h"
#include "frame/UserDialogReply.h"
#include "fuzz/FuzzSupport.h"
#include "platform/com/ComError.h"
#include "platform/com/PropertyBag.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::check;

struct Typed {
    const char* name;
    const char* type;
    const char* data;
};

constexpr Typed kVariables[] = {
    {"signed", "int", "<fdt:NumberData number=\"-5\"/>"},
    {"whole", "unsigned", "<fdt:NumberData number=\"5\"/>"},
    {"slot", "index", "<fdt:NumberData number=\"1\"/>"},
    {"damping", "float", "<fdt:NumberData number=\"0.5\"/>"},
    {"alarms", "bitEnumerator",
     "<fdt:BitEnumeratorVariable><fdt:BitVariable/><fdt:BitEnumeratorEntries>"
     "<fdt:EnumeratorEntry index=\"1\" name=\"low\"/><fdt:EnumeratorEntry index=\"4\" "
     "name=\"high\"/></fdt:BitEnumeratorEntries></fdt:BitEnumeratorVariable>"},
    {"mode", "enumerator",
     "<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"0\" name=\"off\"/>"
     "</fdt:Variable><fdt:EnumeratorEntries><fdt:EnumeratorEntry index=\"0\" name=\"off\"/>"
     "<fdt:EnumeratorEntry index=\"1\" name=\"on\"/></fdt:EnumeratorEntries>"
     "</fdt:EnumeratorVariable>"},
    {"made", "date", "<fdt:TimeData time=\"2020-01-31\"/>"},
    {"descriptor", "packedAscii", "<fdt:StringData string=\"OLD\"/>"},
};

std::string variableElement(const Typed& variable) {
    return std::string("<fdt:DtmVariable name=\"") + variable.name +
           "\"><fdt:Value writeAccess=\"1\"><fdt:Variant dataType=\"" + variable.type + "\">" +
           variable.data + "</fdt:Variant></fdt:Value></fdt:DtmVariable>";
}

const frame::ParameterDocument& parameterDocument() {
    static const frame::ParameterDocument document([] {
        std::string text = "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
                           "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmDevice "
                           "fdt:tag=\"PT-1\"><ExportedVariables><fdt:DtmVariables name=\"set\">";
        for (const auto& variable : kVariables)
            text += variableElement(variable);
        return text + "</fdt:DtmVariables></ExportedVariables></DtmDevice></FDT>";
    }());
    return document;
}

void editValue(FuzzedDataProvider& input) {
    const auto& variable =
        kVariables[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kVariables) - 1)];
    const std::string value = input.ConsumeRemainingBytesAsString();
    std::string edited;
    const auto error = fuzzsupport::onlyDocumentedErrors({platform::com::E_INVALIDARG}, [&] {
        edited = parameterDocument().changed({{variable.name, value}});
    });
    if (error) {
        check(!error->description().empty());
        return;
    }
    const frame::ParameterDocument reread(edited);
    const auto* written = reread.find(variable.name);
    check(written != nullptr);
    const std::string_view type = variable.type;
    if (type == "int" || type == "unsigned" || type == "index") {
        // Digits of an integer of the type's size, never the text of an undefined conversion; a
        // number no such integer holds goes as typed, for the DTM to refuse.
        const auto& text = written->value;
        const auto whole = [&](auto number) {
            const auto [end, failed] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            return failed == std::errc() && end == text.data() + text.size();
        };
        if (!(type == "int" ? whole(std::int64_t{0}) : whole(std::uint64_t{0}))) {
            double number = 0;
            const auto [end, failed] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            check(failed == std::errc() && end == text.data() + text.size());
            check(type == "int"
                      ? !(number >= -9223372036854775808.0 && number < 9223372036854775808.0)
                      : !(number >= 0 && number < 18446744073709551616.0));
        }
    }
}

void loadInstance(std::string_view text) {
    const auto error = fuzzsupport::onlyDocumentedErrors({platform::com::E_FAIL}, [&] {
        const auto bag = frame::InstanceFile::bagOf(text, "fuzzed.dtm");
        // What loads is the file's bag, and a saved bag loads as it was.
        check(frame::InstanceFile::bagOf(frame::InstanceFile::textOf(bag), "saved") == bag);
    });
    if (error)
        check(error->description().starts_with("fuzzed.dtm"));
}

void answerDialog(FuzzedDataProvider& input) {
    const auto& variable =
        kVariables[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kVariables) - 1)];
    const bool asksValue = input.ConsumeBool();
    const std::string dialog =
        "<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><FDTUserMessage title=\"t\"><Body>"
        "<TextLine fdt:string=\"Go on?\"/>" +
        (asksValue ? variableElement(variable) : std::string()) + "</Body></FDTUserMessage></FDT>";
    std::istringstream answers(input.ConsumeRemainingBytesAsString());
    int refusals = 0;
    const auto answer = frame::readDialogAnswer(answers, dialog, [&](const std::string& problem) {
        check(!problem.empty());
        ++refusals;
    });
    check(refusals <= 10);
    if (!answer)
        return;
    check(answer->button == "buttonOk" || answer->button == "buttonCancel");
    check(!answer->input || (asksValue && answer->input->size() <= frame::kMaxAnswerLength));
    if (answer->input)
        for (const char c : *answer->input)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    // The reply carries what was taken.
    check(!frame::userDialogReply(dialog, *answer).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        editValue(input);
        break;
    case 1:
        loadInstance(input.ConsumeRemainingBytesAsString());
        break;
    default:
        answerDialog(input);
        break;
    }
    return 0;
}
