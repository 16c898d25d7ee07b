#include "tests/support/DDVariableBuilder.h"

namespace testsupport {

using platform::com::Variant;
using namespace platform::hart;

namespace {

DDVariableType typeFor(DDVariableTypeCode code) {
    DDVariableType type(code);
    switch (code) {
    case ddvTFloat:
        type.SetSize(4);
        break;
    case ddvTDouble:
        type.SetSize(8);
        break;
    case ddvTInteger:
        type.SetSize(2);
        break;
    case ddvTUnsigned:
    case ddvTBitString:
        type.SetSize(1);
        break;
    case ddvTEnumerated: {
        type.SetSize(1);
        DDEnumList list;
        list.Add(0, "Off|de|Aus");
        list.Add(1, "On|de|Ein");
        type.SetEnumList(list);
        type.SetEnumBound(1);
        break;
    }
    case ddvTBitEnumerated: {
        type.SetSize(1);
        DDBitEnumList bits;
        bits.Add(0x01, "Primary variable out of limits");
        bits.Add(0x80, "Device malfunction");
        type.SetBitEnumList(bits);
        break;
    }
    case ddvTIndex: {
        type.SetSize(1);
        DDArray array(DDObjectRef("test_array", DDObjectKind::Array));
        array.Elements().Add(
            DDArrayElement(1, DDObjectRef("element_1", DDObjectKind::Variable), "First"));
        array.Elements().Add(
            DDArrayElement(2, DDObjectRef("element_2", DDObjectKind::Variable), "Second"));
        type.SetIndexArray(array);
        break;
    }
    case ddvTAscii:
        type.SetSize(32);
        break;
    case ddvTPackedAscii:
    case ddvTPassword:
        type.SetSize(8);
        break;
    case ddvTDate:
        type.SetSize(3);
        break;
    case ddvTTime:
    case ddvTTimeValue:
        type.SetSize(4);
        type.SetTimeScale(code == ddvTTimeValue ? 1 : 0);
        break;
    case ddvTDateAndTime:
        type.SetSize(7);
        break;
    case ddvTDuration:
        type.SetSize(6);
        break;
    case ddvTNotComputed:
        break;
    }
    return type;
}

Variant valueFor(DDVariableTypeCode code) {
    switch (code) {
    case ddvTFloat:
        return Variant(1.5f);
    case ddvTDouble:
        return Variant(2.25);
    case ddvTInteger:
        return Variant(std::int16_t{-7});
    case ddvTUnsigned:
    case ddvTBitString:
        return Variant(std::uint8_t{3});
    case ddvTEnumerated:
        return Variant(std::int32_t{1});
    case ddvTBitEnumerated:
        return Variant(std::int32_t{0x80});
    case ddvTIndex:
        return Variant(std::int16_t{2});
    case ddvTAscii:
        return Variant("TEXT");
    case ddvTPackedAscii:
        return Variant("TAG1");
    case ddvTPassword:
        return Variant("secret");
    case ddvTDate:
        return Variant(std::int32_t{(14 << 16) | (12 << 8) | 126}); // 14 Dec 2026
    case ddvTTime:
    case ddvTTimeValue:
    case ddvTDateAndTime:
    case ddvTDuration:
        return Variant(std::int32_t{32000});
    case ddvTNotComputed:
        break;
    }
    return Variant();
}

} // namespace

DDVariableBuilder::DDVariableBuilder(std::string name, DDVariableTypeCode code)
    : m_variable(DDObjectRef(std::move(name), DDObjectKind::Variable)) {
    m_variable.SetTypeInfo(typeFor(code));
    m_variable.SetValue(valueFor(code));
    m_variable.SetDefaultValue(valueFor(code));
    m_variable.SetAvailable(true);
    m_variable.SetHandling(/*read=*/true, /*write=*/true);
    m_variable.SetLabel(m_variable.Definition().Name());
}

DDVariableBuilder& DDVariableBuilder::value(Variant v) {
    m_variable.SetValue(std::move(v));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::defaultValue(Variant v) {
    m_variable.SetDefaultValue(std::move(v));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::available(bool on) {
    m_variable.SetAvailable(on);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::valid(bool on) {
    m_variable.SetValid(on);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::toBeWritten(bool on) {
    m_variable.SetToBeWritten(on);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::giver(platform::hart::ValueGiver giver) {
    m_variable.SetGiver(giver);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::size(std::int32_t bytes) {
    m_variable.TypeInfo().SetSize(bytes);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::dynamic(bool on) {
    m_variable.SetClass(DDVariableClass::Dynamic, on);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::local(bool on) {
    m_variable.SetClass(DDVariableClass::Local, on);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::handling(bool read, bool write) {
    m_variable.SetHandling(read, write);
    return *this;
}

DDVariableBuilder& DDVariableBuilder::label(std::string text) {
    m_variable.SetLabel(std::move(text));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::unit(std::string constantUnit) {
    m_variable.SetConstantUnit(constantUnit);
    m_variable.SetUnitText(std::move(constantUnit));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::unitVariable(std::string name) {
    m_variable.SetUnitVariable(DDObjectRef(std::move(name), DDObjectKind::Variable));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::range(Variant min, Variant max) {
    m_variable.TypeInfo().AddRange(std::move(min), std::move(max));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::enumItem(std::int32_t v, std::string description) {
    auto& list = m_variable.TypeInfo().EnumList();
    if (!list)
        list.emplace();
    list->Add(v, std::move(description));
    return *this;
}

DDVariableBuilder& DDVariableBuilder::error(std::int32_t code, std::string text) {
    m_variable.SetErrorCode(code);
    m_variable.SetErrorText(std::move(text));
    return *this;
}

} // namespace testsupport
