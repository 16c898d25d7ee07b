// The audit-trail documents of clsXmlConverter: changed device and instance variables and
// executed functions, as the frame's audit trail receives them.
#include "Lib/fdtxml/clsXmlConverter.h"

#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/modDDPrintF.h"
#include "platform/com/CaseFold.h"
#include "platform/hart/DDVariable.h"

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kEnvelope =
    "<?xml version=\"1.0\"?><FDT xmlns=\"x-schema:DTMAuditTrailSchema.xml\" "
    "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

constexpr const char* kMaskedDisplay = "********";

/// Values that must never appear in an audit trail: passwords, and texts whose DD name says they
/// hold one.
bool isMasked(const DDVariable& variable) {
    const std::int32_t code = variable.TypeInfo().TypeCode();
    if (code == ddvTPassword)
        return true;
    if (code != ddvTAscii && code != ddvTPackedAscii)
        return false;
    const std::string name = platform::com::foldCase(variable.Definition().Name());
    return name.find("password") != std::string::npos || name.find("passwd") != std::string::npos;
}

} // namespace

std::string clsXmlConverter::BitEnumDisplayText(const DDVariable& variable,
                                                const Variant& value) const {
    std::string text;
    const auto& list = variable.TypeInfo().BitEnumList();
    if (!list)
        return text;
    const std::uint32_t bits = bitsOf(value);
    // Each entry goes in front of the ones before it, so the last entry of the list comes first.
    // Every description is reduced to the language on its own: the joined text is no DD text.
    for (const DDBitEnumItem& item : *list) {
        const auto mask = static_cast<std::uint32_t>(item.BitMask());
        std::string piece =
            TranslateText(item.Description()) + ((bits & mask) == mask ? ":on" : ":off");
        text = text.empty() ? std::move(piece) : piece + " | " + text;
    }
    return text;
}

std::string clsXmlConverter::xmlAUTAuditTrailVariable(const DDVariable& variable,
                                                      const Variant& value) const {
    const bool given = !value.isMissing();
    std::string display;
    std::optional<ComError> failure;
    if (given) {
        trapErrors(
            [&] {
                if (variable.TypeInfo().TypeCode() == ddvTBitEnumerated)
                    display = BitEnumDisplayText(variable, value);
                else if (isMasked(variable))
                    display = kMaskedDisplay;
                else
                    display = std::string(
                        trimBlanks(TranslateText(ValueDisplayText(value, variable.TypeInfo()))));
            },
            [&](const ComError& error) { failure = error; });
    }
    const bool error = variable.ErrorCode() != 0 || failure;
    std::string text = "<AuditTrailVariable " +
                       xmlConvertAttribute("fdt:display", Variant(display)) +
                       xmlConvertAttribute("fdt:statusFlag", Variant(error ? "error" : "ok")) + ">";
    if (given && hasUnit(variable))
        text += xmlConvertUnit(variable);
    if (variable.TypeInfo().RangeUpperBound() >= 0)
        text += xmlConvertRanges(variable);
    return text + statusPart(variable, failure) + "</AuditTrailVariable>";
}

std::string clsXmlConverter::xmlAUTVariableEventDocument(const DDVariable& variable,
                                                         const std::string& label,
                                                         const char* origin,
                                                         const Variant& newValue,
                                                         const Variant& oldValue) const {
    const std::string& name = label.empty() ? variable.Definition().Name() : label;
    std::string text = kEnvelope;
    text += "<AuditTrailEvent><AuditTrailVariableEvent" +
            xmlConvertAttribute("fdt:name", Variant(name)) +
            xmlConvertAttribute("fdt:descriptor", Variant(origin)) + ">";
    // An Empty old value means that nobody knew one.
    const Variant from = oldValue.isEmpty() ? Variant::missing() : oldValue;
    text += "<ChangedFrom>" + xmlAUTAuditTrailVariable(variable, from) + "</ChangedFrom>";
    text += "<ChangedTo>" + xmlAUTAuditTrailVariable(variable, newValue) + "</ChangedTo>";
    return text + "</AuditTrailVariableEvent></AuditTrailEvent></FDT>";
}

std::string clsXmlConverter::xmlAUTDeviceVariableEvents(const DDVariable& variable,
                                                        const std::string& label,
                                                        const Variant& newValue,
                                                        const Variant& oldValue) const {
    return xmlAUTVariableEventDocument(variable, label, "Device", newValue, oldValue);
}

std::string clsXmlConverter::xmlAUTInstanceVariableEvents(const DDVariable& variable,
                                                          const std::string& label,
                                                          const Variant& newValue,
                                                          const Variant& oldValue) const {
    return xmlAUTVariableEventDocument(variable, label, "Instance", newValue, oldValue);
}

std::string clsXmlConverter::xmlAUTFunctionEvents(const std::string& text) const {
    return std::string(kEnvelope) + "<AuditTrailEvent><AuditTrailFunctionEvent" +
           xmlConvertAttribute("fdt:display", Variant(text)) + "/></AuditTrailEvent></FDT>";
}

} // namespace lib
