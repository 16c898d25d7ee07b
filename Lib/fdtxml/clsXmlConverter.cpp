/*
 * Turns a DD variable into XML text by joining strings from the inside out: leaf fragments become
 * a typed value, the typed value gets its access attributes, and the variable element adds unit,
 * ranges and status. In the typed-value path an empty string means that there is no such form,
 * while a thrown ComError means that the value does not fit its type; valueContent catches both
 * and falls back to the display text. A converter should be bound through SetComponentModel first,
 * because that call fixes the language of translated texts and gives access to the kernel that
 * reads unit variables. Content passed between the methods is finished XML, so escaping happens
 * once, where an attribute is written.
 */
#include "Lib/fdtxml/clsXmlConverter.h"

#include "Lib/common/FramewrightError.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/common/ValueCodec.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/common/xmlTools.h"
#include "Lib/database/CDDComponents.h"
#include "platform/com/HexDigits.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/HartDate.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/win/Utf8.h"
#include "platform/xml/DataType.h"

#include <algorithm>
#include <string_view>

namespace lib {

namespace {

// The common services and the kernel, below this folder, make their converters through this.
const struct ConverterInstaller {
    // Runs while the static objects of the program are set up, so constructors of other static
    // objects cannot count on the factory being there. Each call of the factory hands out a new
    // converter that its caller owns and still has to bind.
    ConverterInstaller() {
        XmlValueConverter::install([] { return std::make_unique<clsXmlConverter>(); });
    }
} kConverterInstaller;

using namespace platform::hart;
using platform::com::VT_I1;
using platform::com::VT_I8;
using platform::com::VT_UI2;
using platform::com::VT_UI4;
using platform::com::VT_UI8;

constexpr const char* kSource = "clsXmlConverter";

// The index under which a unit given only as text is written; peers rely on it.
constexpr std::int32_t kConstantUnitIndex = 251;

/// A variable holds no value: nothing, Null or the empty text.
bool isEmptyValue(const Variant& value) {
    // The type is tested before toString(), so only texts are compared with the empty text. A text
    // of blanks counts as a value here.
    return value.isEmpty() || value.isNull() || (value.isText() && value.toString().empty());
}

/// The text of a number in "." form; XmlEscape knows the integer kinds of the classic runtime
/// only, while the command channel keeps unsigned 32-bit values as 64-bit integers.
std::string numberText(const Variant& number) {
    std::string text;
    switch (number.vt()) {
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
        // The invariant locale keeps the user's decimal and sign settings out of the document.
        text = number.toString(Locale::invariant());
        break;
    default:
        text = XmlEscape(number);
    }
    // Applies to both branches: a text "1,5" leaves as "1.5", whatever decimal sign it came with.
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// Neither argument is escaped: the content must be finished XML and the data type a plain name.
std::string variantElement(std::string_view dataType, const std::string& content) {
    return "<fdt:Variant dataType=\"" + std::string(dataType) + "\">" + content + "</fdt:Variant>";
}

// A mask of several bits matches only when all of them are set: mask 6 matches bits 7 but not bits
// 4. The mask 0 matches everything. The cast keeps the bit pattern, so a negative mask stands for
// one with bit 31 set.
bool allSet(std::uint32_t bits, std::int32_t mask) {
    const auto wanted = static_cast<std::uint32_t>(mask);
    return (bits & wanted) == wanted;
}

/// readAccess="0" only when the variable may not be read, writeAccess="1" only when it may be
/// written: the attributes of unit and ranges say only what differs from a read-only default.
std::string accessAttributes(const clsXmlConverter& converter, const DDVariable& variable) {
    std::string text;
    // A variable that can be read and written yields only writeAccess, a write-only one yields
    // both attributes and a read-only one none. Each attribute brings its own leading blank, so
    // the result can follow a tag name directly.
    if (!variable.HasHandling(DDHandling::Read))
        text += converter.xmlConvertAttribute("readAccess", Variant("0"));
    if (variable.HasHandling(DDHandling::Write))
        text += converter.xmlConvertAttribute("writeAccess", Variant("1"));
    return text;
}

} // namespace

std::uint32_t clsXmlConverter::bitsOf(const Variant& value) {
    if (value.isEmpty())
        return 0;
    // Going through 64 bits lets 4294967295 and -1 both arrive as the pattern with all 32 bits
    // set. Bits above the lower 32 are cut off.
    return static_cast<std::uint32_t>(value.toInt64());
}

bool clsXmlConverter::hasUnit(const DDVariable& variable) {
    return !variable.ConstantUnit().empty() || variable.UnitVariable().has_value();
}

// Only a conversion of the pointer to its interface; all binding work is done in
// SetComponentModel.
void clsXmlConverter::SetComponentSet(const std::shared_ptr<CDDComponents>& set) {
    SetComponentModel(set);
}

void clsXmlConverter::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    // Stored as a weak pointer, so the converter does not keep the set alive; xmlConvertUnit has
    // to lock it before each use and cope with a set that is gone.
    m_ComponentModel = Model;
    m_LanguageID = "en";
    if (Model) {
        const auto gui = Model->DDGUI();
        // A set without a GUI bridge leaves the language ID empty, unlike no set at all, which
        // gives "en". The texts come out in English either way, because m_Language replaces an
        // empty ID.
        m_LanguageID = gui ? gui->LanguageID() : std::string();
    }
    m_Language = Variant(m_LanguageID.empty() ? "en" : m_LanguageID);
}

std::string clsXmlConverter::TranslateText(const std::string& text) const {
    return SelectLanguageText(text, m_Language);
}

std::string clsXmlConverter::xmlConvertAttribute(const std::string& name,
                                                 const Variant& value) const {
    std::string text;
    appendAttribute(text, name, value);
    return text;
}

void clsXmlConverter::appendAttribute(std::string& out, std::string_view name,
                                      const Variant& value) {
    // The leading blank is part of every attribute, so callers append attributes to a tag name
    // without a separator. The name goes in as it stands; only the value is escaped.
    out.append(" ").append(name).append("=\"");
    AppendXmlEscaped(out, value);
    out += '"';
}

void clsXmlConverter::appendTextAttribute(std::string& out, std::string_view name,
                                          std::string_view text) {
    out.append(" ").append(name).append("=\"");
    AppendXmlEscapedText(out, text);
    out += '"';
}

// ---- leaf fragments --------------------------------------------------------------------------

std::string clsXmlConverter::xmlConvertNumberData(const Variant& number) const {
    // The attribute holds the number alone: a display format pads it to its width, and readers
    // of the FDT number type refuse the blanks. A display text that is no number at all (that of
    // NaN, say) leaves the element out.
    const std::string full = numberText(number);
    // This view points into `full`, so `full` must stay a named local until the result has been
    // built.
    const std::string_view text = platform::xml::trimXmlSpace(full);
    // An empty result here is what makes numberVariant report that there is no typed form, and
    // what leaves a range limit with its tags alone.
    if (text.empty() || !platform::xml::isValidValue(platform::xml::DataType::Number, text))
        return {};
    // No escaping is needed, since only text that passed the number check gets here.
    return "<fdt:NumberData number=\"" + std::string(text) + "\"/>";
}

std::string clsXmlConverter::xmlConvertTimeData(const Variant& date) const {
    return "<fdt:TimeData" +
           xmlConvertAttribute("time", Variant(platform::com::formatIsoDate(date.toDate()))) + "/>";
}

std::string clsXmlConverter::xmlConvertHartDate(std::int32_t value) const {
    const auto serial = SerialOfPackedDate(Variant(value));
    if (!serial) {
        // The bytes are taken apart only for the message. When the value is written through
        // valueContent, this error becomes the status entry and the display text takes the place
        // of the date.
        const auto bytes = platform::hart::HartDate::bytesOf(value);
        throw ComError(kTypeMismatch, kSource,
                       "the date bytes " + std::to_string(bytes.day) + "." +
                           std::to_string(bytes.month) + "." + std::to_string(bytes.year) +
                           " form no calendar date");
    }
    return xmlConvertTimeData(Variant::date(*serial));
}

std::string clsXmlConverter::xmlConvertBinaryVariable(const std::string& bytes) const {
    std::string digits;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // nextCodePoint moves `pos` on, which is why the loop has no step of its own. The text is
        // UTF-8 with one character per device byte: the byte E9 takes two bytes in the string but
        // is one code point, and gives the digits "E9". Walking the string byte by byte would
        // double such values.
        const auto code = platform::win::nextCodePoint(bytes, pos);
        platform::com::appendHexByte(digits, static_cast<std::uint8_t>(code & 0xFF));
    }
    return "<fdt:BinaryVariable" + xmlConvertAttribute("binData", Variant(digits)) + "/>";
}

std::string clsXmlConverter::xmlConvertStringData(const std::string& text) const {
    return "<fdt:StringData" + xmlConvertAttribute("string", Variant(TranslateText(text))) + "/>";
}

std::string clsXmlConverter::xmlConvertDisplay(const std::string& text) const {
    return "<fdt:Display" + xmlConvertAttribute("string", Variant(TranslateText(text))) + "/>";
}

// ---- enumerations ----------------------------------------------------------------------------

void clsXmlConverter::appendEntry(std::string& out, const char* element, const Variant& index,
                                  const std::string& name, const std::string& descriptor) const {
    out.append("<").append(element);
    appendAttribute(out, "index", index);
    // The name is written even when it is empty. The descriptor is tested before translation, so
    // one that is given but translates to nothing still appears as an empty attribute.
    appendTextAttribute(out, "name", TranslateText(name));
    if (!descriptor.empty())
        appendTextAttribute(out, "descriptor", TranslateText(descriptor));
    out += "/>";
}

std::string clsXmlConverter::xmlConvertEnumeratorEntry(const Variant& index,
                                                       const std::string& name,
                                                       const std::string& descriptor) const {
    std::string text;
    appendEntry(text, "fdt:EnumeratorEntry", index, name, descriptor);
    return text;
}

std::string clsXmlConverter::xmlConvertBitEnumeratorEntry(std::int32_t index,
                                                          const std::string& name,
                                                          const std::string& descriptor) const {
    std::string text;
    appendEntry(text, "fdt:BitEnumeratorEntry", Variant(index), name, descriptor);
    return text;
}

std::string clsXmlConverter::xmlConvertVariable(std::int32_t index, const std::string& name,
                                                const std::string& descriptor) const {
    return "<fdt:Variable>" + xmlConvertEnumeratorEntry(Variant(index), name, descriptor) +
           "</fdt:Variable>";
}

std::string clsXmlConverter::xmlConvertEnumeratorEntries(const DDEnumList& list) const {
    std::string text = "<fdt:EnumeratorEntries>";
    for (const DDEnumItem& item : list)
        appendEntry(text, "fdt:EnumeratorEntry", Variant(item.Value()), item.Description(),
                    item.Help());
    return text + "</fdt:EnumeratorEntries>";
}

// The entries carry the mask as index, not the position of the bit: the bits 0, 1 and 2 are listed
// under 1, 2 and 4.
std::string clsXmlConverter::xmlConvertBitEnumeratorEntries(const DDBitEnumList& list) const {
    std::string text = "<fdt:BitEnumeratorEntries>";
    for (const DDBitEnumItem& item : list)
        appendEntry(text, "fdt:EnumeratorEntry", Variant(item.BitMask()), item.Description(),
                    item.Help());
    return text + "</fdt:BitEnumeratorEntries>";
}

std::string clsXmlConverter::xmlConvertEnumeratorVariable(const DDVariable& variable) const {
    // Gives the reference `list` something to bind to when the type has no list. It is static
    // because that reference is used until the end of the method.
    static const DDEnumList kNoEntries;
    const auto& listOfType = variable.TypeInfo().EnumList();
    const DDEnumList& list = listOfType ? *listOfType : kNoEntries;

    std::string current;
    const DDEnumItem* item = nullptr;
    std::int32_t value = 0;
    // When the conversion throws, `value` stays 0 and `item` stays null, and `number` records that
    // the 0 is not the variable's value.
    const bool number = ignoreErrors([&] {
        value = variable.Value().toInt32();
        item = list.ItemByValue(value);
    });
    // Keeps a variable without a value out of the branch for unlisted numbers, even where Empty or
    // Null converts to a number without an error.
    const bool held = number && !variable.Value().isEmpty() && !variable.Value().isNull();
    // With the entries 0 "Off" and 1 "On", the value 1 gives the entry "On", the value 7 gives
    // index 7 under the text for unlisted values, and a missing value that finds no entry goes on
    // to the default.
    if (item) {
        current = xmlConvertVariable(value, item->Description(), item->Help());
    } else if (held && !list.IsEmpty()) {
        // A number the list lacks is shown as held, under a name that says so: neither the
        // default's entry nor the first one, which a frame would show as the value and hand back
        // as a change nobody made.
        current = xmlConvertVariable(value, unlistedEntryText(value), variable.Help());
    } else {
        // The entry of the default value names an unknown value. The default is looked up as a
        // value, like the current one, so that the entry's index and name always belong together.
        std::int32_t defaultValue = 0;
        // `item` is null on arrival, so after this step it is set only if the default value has an
        // entry. A default that is no number is passed over in the same way as one that is not
        // listed.
        ignoreErrors([&] {
            defaultValue = variable.DefaultValue().toInt32();
            item = list.ItemByValue(defaultValue);
        });
        // The default's entry is described by the help of the variable, not by that of the item.
        // If there is none, the first item, which has index 1, gives the name while the value
        // gives the index; that toInt32() stands outside ignoreErrors, so a value that is no
        // number raises from here.
        if (item)
            current = xmlConvertVariable(defaultValue, item->Description(), variable.Help());
        else if (!list.IsEmpty())
            current = xmlConvertVariable(variable.Value().toInt32(), list.Item(1).Description(),
                                         variable.Help());
        else
            current = xmlConvertVariable(0, "unknown", "undefine");
    }
    std::string text = "<fdt:EnumeratorVariable>" + current;
    if (!list.IsEmpty())
        text += xmlConvertEnumeratorEntries(list);
    return text + "</fdt:EnumeratorVariable>";
}

std::string clsXmlConverter::xmlConvertBitVariable(const DDVariable& variable) const {
    std::string entries;
    const auto& list = variable.TypeInfo().BitEnumList();
    // Adds one entry for each item whose whole mask is set: bits 5 against the masks 1, 2 and 4
    // give the entries 1 and 4. Set bits that no item covers leave no trace in the output.
    const auto collect = [&](std::uint32_t bits) {
        if (list)
            for (const DDBitEnumItem& item : *list)
                if (allSet(bits, item.BitMask()))
                    entries += xmlConvertEnumeratorEntry(Variant(item.BitMask()),
                                                         item.Description(), item.Help());
    };
    // The value 0 counts as read and gives no entries; the default is not consulted for it. Only
    // an error leads on to the default value.
    const bool fromValue = ignoreErrors([&] {
        const std::uint32_t bits = bitsOf(variable.Value());
        if (bits != 0)
            collect(bits);
    });
    // The fixed empty element is returned instead of `entries`, so nothing collected before an
    // error gets into the output.
    if (!fromValue && !ignoreErrors([&] { collect(bitsOf(variable.DefaultValue())); }))
        return "<fdt:BitVariable></fdt:BitVariable>";
    return "<fdt:BitVariable>" + entries + "</fdt:BitVariable>";
}

std::string clsXmlConverter::xmlConvertBitEnumeratorVariable(const DDVariable& variable) const {
    std::string text = "<fdt:BitEnumeratorVariable>" + xmlConvertBitVariable(variable);
    if (const auto& list = variable.TypeInfo().BitEnumList(); list && !list->IsEmpty())
        text += xmlConvertBitEnumeratorEntries(*list);
    return text + "</fdt:BitEnumeratorVariable>";
}

// ---- typed value -----------------------------------------------------------------------------

std::string clsXmlConverter::ConvertTypeToString(std::int32_t typeCode) {
    // The type code is the index into this table, so the order of the names is fixed and the limit
    // 15 below must follow the number of entries. The code 15 shares its name with the code 3.
    static constexpr const char* kNames[] = {
        "float", "double",      "int",         "unsigned", "enumerator", "bitEnumerator",
        "index", "ascii",       "packedAscii", "password", "bitString",  "date",
        "time",  "dateAndTime", "duration",    "unsigned"};
    if (typeCode < 0 || typeCode > 15)
        return {};
    return kNames[typeCode];
}

std::string clsXmlConverter::numberVariant(const char* dataType, const Variant& number) const {
    // Passes the empty result on instead of wrapping it, so that callers see no typed form rather
    // than a Variant element without content.
    const std::string data = xmlConvertNumberData(number);
    return data.empty() ? std::string() : variantElement(dataType, data);
}

std::string clsXmlConverter::xmlConvertVariant(const DDVariable& variable) const {
    const Variant& value = variable.Value();
    const auto& type = variable.TypeInfo();
    const std::int32_t code = type.TypeCode();
    const std::string name = ConvertTypeToString(code);
    // Each branch either returns a complete Variant element, returns the empty text when there is
    // no typed form, or throws when the value contradicts its type. Callers treat the last two
    // differently: only a throw is reported as a failure.
    switch (code) {
    case ddvTFloat:
    case ddvTDouble:
    case ddvTInteger:
    case ddvTUnsigned:
    case ddvTIndex:
        if (isEmptyValue(value))
            return {};
        // A text would pass into the number attribute as it stands.
        if (value.isText() && !value.isNumeric())
            throw ComError(kTypeMismatch, kSource,
                           "the value '" + value.toString() + "' of " +
                               variable.Definition().Name() + " is no number");
        // A scaled number is written in the scale its unit and its ranges belong to, where a
        // whole count of the device is no longer whole: a frame must not read 500 ms as 500 s.
        if (IsScaled(type))
            return numberVariant(code == ddvTFloat ? "float" : "double", ScaleValue(type, value));
        // An unscaled number keeps the name of its own type code, such as "index". A scaled one is
        // written as "double" unless the type is float, because an integer name would no longer
        // fit it.
        return numberVariant(name.c_str(), value);
    case ddvTEnumerated:
        // Only a missing list means no typed form. A list that exists but is empty goes on, and
        // xmlConvertEnumeratorVariable may then write its "unknown" entry.
        if (!type.EnumList())
            return {};
        return variantElement(name, xmlConvertEnumeratorVariable(variable));
    case ddvTBitEnumerated:
        if (!type.BitEnumList())
            return {};
        return variantElement(name, xmlConvertBitEnumeratorVariable(variable));
    case ddvTAscii:
    case ddvTPackedAscii: {
        // The text without the blanks the device fills its field with: the document carries the
        // value, not the field.
        return variantElement(
            name,
            xmlConvertStringData(value.isEmpty() ? std::string() : UnfilledText(value.toString())));
    }
    case ddvTPassword:
    case ddvTBitString:
        // Blanks are kept, unlike in the ASCII branch above. An Empty value still gives an
        // element, with an empty string in it.
        return variantElement(
            name, xmlConvertStringData(value.isEmpty() ? std::string() : value.toString()));
    case ddvTDate:
        if (isEmptyValue(value))
            return {};
        return variantElement(name, xmlConvertHartDate(value.toInt32()));
    case ddvTTime:
    case ddvTDateAndTime:
    case ddvTDuration:
        if (isEmptyValue(value))
            return {};
        return variantElement(name, xmlConvertTimeData(value));
    // This type ignores `name` and picks its data type by the scale: "float" for a time in a unit,
    // "ascii" for a time of day.
    case ddvTTimeValue: {
        if (isEmptyValue(value))
            return {};
        const std::uint32_t count = TimeValueCount(value);
        if (HasTimeUnit(type.TimeScale()))
            return numberVariant("float", Variant(TimeInUnit(count, type.TimeScale())));
        // No scale (or one no DD should give): the time of day as text.
        return variantElement("ascii",
                              xmlConvertStringData(TimeOfDayText(count, type.TimeFormat())));
    }
    // Other type codes have no typed form, so valueContent shows their display text.
    default:
        return {};
    }
}

clsXmlConverter::ValueContent clsXmlConverter::valueContent(const DDVariable& variable) const {
    // A value that does not fit its type is shown as the user sees it, flagged with what went
    // wrong, rather than failing the document it stands in.
    ValueContent content;
    trapErrors([&] { content.text = xmlConvertVariant(variable); },
               [&](const ComError& error) { content.failure = error; });
    // The text is assigned only once a conversion has returned, so it is still empty after a
    // throw. It is also empty for a value without typed form such as NaN; then no failure is set
    // and the variable is not flagged.
    if (!content.text.empty())
        return content;
    trapErrors(
        [&] {
            content.text =
                xmlConvertDisplay(std::string(trimBlanks(VariableDisplayText(variable))));
        },
        [&](const ComError& error) {
            // When the display text fails too, an empty Display element still fills the place of
            // the value. The failure of the typed conversion is kept if there was one, as it came
            // first; otherwise the display error is reported.
            content.text = xmlConvertDisplay(std::string());
            if (!content.failure)
                content.failure = error;
        });
    return content;
}

std::string clsXmlConverter::valueElement(const DDVariable& variable, bool forceReadOnly,
                                          const std::string& content) const {
    std::string text;
    appendValueElement(text, variable, forceReadOnly, content);
    return text;
}

void clsXmlConverter::appendValueElement(std::string& out, const DDVariable& variable,
                                         bool forceReadOnly, const std::string& content) {
    // forceReadOnly can only take the right to write away; it never grants it to a variable that
    // lacks it.
    const bool writable = !forceReadOnly && variable.HasHandling(DDHandling::Write);
    out += "<fdt:Value";
    // Both attributes are written every time, unlike those from accessAttributes, which leaves out
    // the defaults.
    appendTextAttribute(out, "readAccess", variable.HasHandling(DDHandling::Read) ? "1" : "0");
    appendTextAttribute(out, "writeAccess", writable ? "1" : "0");
    out.append(">").append(content).append("</fdt:Value>");
}

std::string clsXmlConverter::xmlConvertValue(const DDVariable& variable, bool forceReadOnly) const {
    // The failure is dropped here; a caller that needs it reported must use xmlConvertDtmVariable.
    return valueElement(variable, forceReadOnly, valueContent(variable).text);
}

// ---- variable element ------------------------------------------------------------------------

std::string clsXmlConverter::xmlConvertDtmVariable(const DDVariable& variable, bool forceReadOnly,
                                                   const std::string& descriptor) const {
    // The value is converted before any text is written, because statusFlag stands in the opening
    // tag and depends on whether the conversion failed.
    const ValueContent value = valueContent(variable);
    const bool error = variable.ErrorCode() != 0 || value.failure;
    std::string text = "<fdt:DtmVariable";
    appendTextAttribute(text, "name", variable.Definition().Name());
    appendTextAttribute(text, "descriptor", descriptor);
    appendTextAttribute(text, "statusFlag", error ? "error" : "ok");
    text += ">";
    appendValueElement(text, variable, forceReadOnly, value.text);
    if (hasUnit(variable))
        text += xmlConvertUnit(variable);
    // The bound is the index of the last range, so 0 means one range and a negative number means
    // none.
    if (variable.TypeInfo().RangeUpperBound() >= 0)
        text += xmlConvertRanges(variable);
    // Called with the same failure that set statusFlag, so a variable flagged "error" also carries
    // an entry that says why.
    text += statusPart(variable, value.failure);
    return text + "</fdt:DtmVariable>";
}

std::string clsXmlConverter::xmlConvertUnit(const DDVariable& variable) const {
    static constexpr const char* kNoUnit =
        "<fdt:EnumeratorVariable><fdt:Variable></fdt:Variable></fdt:EnumeratorVariable>";
    std::string text = "<fdt:Unit" + accessAttributes(*this, variable) + ">";
    // A constant unit takes precedence: when it is given, the unit variable is not read at all.
    if (!variable.ConstantUnit().empty()) {
        text += "<fdt:EnumeratorVariable><fdt:Variable>" +
                xmlConvertEnumeratorEntry(Variant(kConstantUnitIndex), variable.ConstantUnit(),
                                          std::string()) +
                "</fdt:Variable></fdt:EnumeratorVariable>";
    } else if (!variable.UnitVariable()) {
        text += kNoUnit;
    } else {
        // A unit that cannot be read leaves the unit open; the value itself is still worth
        // reporting.
        std::optional<DDVariable> unit;
        // The locked pointer holds the set for the whole read. A set that is gone, a missing
        // kernel or an error in the read all leave `unit` empty, and the placeholder is written.
        ignoreErrors([&] {
            if (const auto set = m_ComponentModel.lock())
                if (const auto kernel = set->DDKernelExtension())
                    unit = kernel->ReadVariable(*variable.UnitVariable());
        });
        // The unit is written like any other enumeration, with its current entry first and then
        // the entries its type offers.
        text += unit ? xmlConvertEnumeratorVariable(*unit) : std::string(kNoUnit);
    }
    return text + "</fdt:Unit>";
}

std::string clsXmlConverter::xmlConvertLowerRange(const Variant& limit) const {
    // A limit that is not Null but has no text that reads as a number also gives the tags alone.
    return "<fdt:LowerRange>" + (limit.isNull() ? std::string() : xmlConvertNumberData(limit)) +
           "</fdt:LowerRange>";
}

std::string clsXmlConverter::xmlConvertUpperRange(const Variant& limit) const {
    return "<fdt:UpperRange>" + (limit.isNull() ? std::string() : xmlConvertNumberData(limit)) +
           "</fdt:UpperRange>";
}

std::string clsXmlConverter::xmlConvertRange(const DDVariable& variable, const Variant& lower,
                                             const Variant& upper) const {
    // Limits are numbers in the scale of the value and its unit, written like the value: the
    // display format's width and fixed decimals are for people, not for a number attribute.
    // A range needs both its limits: one without the other leaves the ranges out.
    if (lower.isNull() || upper.isNull())
        throw ComError(kInvalidUseOfNull, kSource,
                       "a range of " + variable.Definition().Name() + " has only one limit");
    // Both limits go through the same ScaleValue as the value in xmlConvertVariant; scaling only
    // one side would make the value look out of range.
    const auto& type = variable.TypeInfo();
    std::string text = xmlConvertLowerRange(ScaleValue(type, lower)) +
                       xmlConvertUpperRange(ScaleValue(type, upper));
    // The unit is repeated in each range. With a unit variable this means another ReadVariable
    // call per range, besides the one for the variable element.
    if (hasUnit(variable))
        text += xmlConvertUnit(variable);
    return "<fdt:Range>" + text + "</fdt:Range>";
}

std::string clsXmlConverter::xmlConvertRanges(const DDVariable& variable) const {
    std::string text;
    // The ranges are gathered in a local text and moved to `text` only at the end, so an error
    // part of the way leaves nothing rather than an incomplete list.
    ignoreErrors([&] {
        const auto& type = variable.TypeInfo();
        std::string ranges;
        for (std::int32_t i = 0; i <= type.RangeUpperBound(); ++i) {
            const Variant lower = type.MinValue(i);
            const Variant upper = type.MaxValue(i);
            // A range without both limits is skipped, but one with a single limit makes
            // xmlConvertRange throw. So 0 to 10 followed by an open pair is written as one range,
            // while 0 to 10 followed by 20 with no upper limit gives no ranges at all.
            if (lower.isNull() && upper.isNull())
                continue;
            ranges += xmlConvertRange(variable, lower, upper);
        }
        if (!ranges.empty())
            text =
                "<fdt:Ranges" + accessAttributes(*this, variable) + ">" + ranges + "</fdt:Ranges>";
    });
    return text;
}

// ---- status information ----------------------------------------------------------------------

std::string clsXmlConverter::statusEntry(std::int32_t code, const std::string& text) const {
    // Codes are 32-bit patterns; a negative one reads as its unsigned value.
    const std::string number = std::to_string(static_cast<std::uint32_t>(code));
    return "<fdt:StatusInformation>" +
           xmlConvertEnumeratorEntry(Variant(number), "Error" + number, text) +
           "</fdt:StatusInformation>";
}

std::string clsXmlConverter::xmlConvertStatusInformation(const DDVariable& variable) const {
    if (variable.ErrorCode() == 0)
        return {};
    return statusEntry(variable.ErrorCode(), variable.ErrorText());
}

std::string clsXmlConverter::statusPart(const DDVariable& variable,
                                        const std::optional<ComError>& failure) const {
    // The variable's own error says more than the conversion failure that may follow from it.
    if (variable.ErrorCode() != 0 || !failure)
        return xmlConvertStatusInformation(variable);
    // Reached only when the variable has no error of its own and a failure exists, so there is at
    // most one status entry per variable.
    return statusEntry(failure->number(), failure->description());
}

// ---- minor members ---------------------------------------------------------------------------

std::string clsXmlConverter::xmlConvertSubstituteType(const std::string& substituteType) const {
    // The blank after the tag name and the one that xmlConvertAttribute puts first make up the two
    // blanks; removing either changes the output.
    return "<fdt:SubstituteType " + xmlConvertAttribute("substituteType", Variant(substituteType)) +
           "/>";
}

std::string clsXmlConverter::xmlConvertSubstituteValue(const DDVariable& variable) const {
    // Uses the typed conversion directly, without the fallback of valueContent: a value that does
    // not fit its type raises, and one without typed form leaves the element empty.
    return "<fdt:SubstituteValue>" + xmlConvertVariant(variable) + "</fdt:SubstituteValue>";
}

std::string clsXmlConverter::xmlConvertStaticValue(const Variant& value) const {
    // The value is escaped but not translated, unlike the strings in StringData and Display.
    return "<StaticValue" + xmlConvertAttribute("staticValue", value) + "/>";
}

std::string clsXmlConverter::xmlConvertAlarm() const {
    // This call must not return: the method is declared noreturn and has no result to give.
    RaiseFrameError(E_NOTIMPL, "");
}

std::string clsXmlConverter::xmlConvertAlarms() const {
    RaiseFrameError(E_NOTIMPL, "");
}

} // namespace lib
