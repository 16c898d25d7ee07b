#pragma once

#include "devices/SamplePT7/DDContent.h"

#include "platform/com/Variant.h"
#include "platform/hart/DDEnums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace samplept7 {

/// Operations of a DD command.
inline constexpr std::int32_t kRead = 0;
inline constexpr std::int32_t kWrite = 1;
inline constexpr std::int32_t kCommand = 2;

/// One enumeration entry as written in the DD.
struct EnumEntry {
    std::int32_t value;
    std::string description;
    std::string help = {};
};

/// One bit of a bit enumeration: its status classes (none: the bit has no status-class set; an
/// empty list: a set without classes) and the further status entries of that set.
struct BitEntry {
    std::int32_t mask;
    std::string description;
    std::optional<std::vector<std::int32_t>> classes = std::nullopt;
    std::vector<std::string> extraEntries = {};
};

/// A menu or edit-display item written by name; the kind is looked up when the DD is finished.
struct ItemName {
    ItemName(const char* n) : name(n) {}
    ItemName(std::string n) : name(std::move(n)) {}
    std::string name;
    bool readOnly = false;
};
/// A read-only menu item.
inline ItemName ro(std::string name) {
    ItemName item(std::move(name));
    item.readOnly = true;
    return item;
}

/// A request or reply item of a transaction as written in the DD. An element item stands for
/// `array[indexVariable].member1.member2...`: the data model binds it to the variable that the
/// index variable's current value selects whenever it computes the command.
struct ItemSpec {
    platform::hart::DDDataItem item;
    std::optional<ElementPath> element;
};
/// A variable item, optionally a masked field.
ItemSpec var(std::string name, std::int32_t mask = 0);
/// A variable item with the INFO qualifier.
ItemSpec info(std::string name);
/// A variable item with the INDEX qualifier (and INFO when `alsoInfo`).
ItemSpec index(std::string name, bool alsoInfo = false);
/// A constant item.
ItemSpec constant(platform::com::Variant value);
/// The variable selected by `indexVariable` in `array`, then through the collection members.
ItemSpec element(std::string array, std::string indexVariable, std::vector<std::string> members);

/// The fluent writer of one variable.
class VariableBuilder {
public:
    explicit VariableBuilder(DDDefinition<platform::hart::DDVariable>& def, DDContent& content)
        : m_def(def), m_content(content) {}

    VariableBuilder& label(std::string text);
    VariableBuilder& help(std::string text);
    /// Class 9: the value changes on its own in the device.
    VariableBuilder& dynamic();
    /// Class 12: the value lives in the data set only and never travels to the device.
    VariableBuilder& local();
    VariableBuilder& readOnly();
    VariableBuilder& writeOnly();
    VariableBuilder& constantUnit(std::string text);
    VariableBuilder& unitVariable(std::string name);
    /// A range; a Null bound is an open side.
    VariableBuilder& range(platform::com::Variant min, platform::com::Variant max);
    VariableBuilder& format(std::string printfFormat);
    VariableBuilder& enumeration(std::vector<EnumEntry> entries);
    VariableBuilder& bits(std::vector<BitEntry> entries);
    VariableBuilder& defaultValue(platform::com::Variant value);
    VariableBuilder& scaling(double factor);
    VariableBuilder& timeScale(std::int32_t scale);
    VariableBuilder& timeFormat(std::string format);
    /// An index variable of `array` (the array's elements are copied in when the DD is finished).
    VariableBuilder& indexes(std::string array);
    /// Valid only while `condition` holds; the condition reads other variables through the kernel.
    VariableBuilder& validWhen(std::function<bool(ComputeScope&)> condition);
    /// A further computation of attributes, after the validity.
    VariableBuilder& compute(ComputeFn<platform::hart::DDVariable> fn);
    VariableBuilder& preReadActions(std::vector<std::string> methods);
    VariableBuilder& postReadActions(std::vector<std::string> methods);
    VariableBuilder& preWriteActions(std::vector<std::string> methods);
    VariableBuilder& postWriteActions(std::vector<std::string> methods);
    VariableBuilder& preEditActions(std::vector<std::string> methods);
    VariableBuilder& postEditActions(std::vector<std::string> methods);

private:
    platform::hart::DDVariable& object() { return m_def.object; }
    platform::hart::DDVariableType& type() { return m_def.object.TypeInfo(); }

    DDDefinition<platform::hart::DDVariable>& m_def;
    DDContent& m_content;
};

/// The fluent writer of one command. Every transaction's reply begins with `response_code` and
/// `device_status`; the items given here follow them.
class CommandBuilder {
public:
    CommandBuilder(DDDefinition<platform::hart::DDCommand>& def, DDContent& content)
        : m_def(def), m_content(content) {}

    CommandBuilder& label(std::string text);
    CommandBuilder& help(std::string text);
    CommandBuilder& transaction(std::int16_t number, std::vector<ItemSpec> request,
                                std::vector<ItemSpec> reply,
                                std::vector<platform::hart::DDResponseCode> codes = {});
    /// Response codes common to every transaction.
    CommandBuilder& codes(std::vector<platform::hart::DDResponseCode> codes);

private:
    platform::hart::DDDataItemList items(std::int16_t transaction, bool reply,
                                         std::vector<ItemSpec> specs);

    DDDefinition<platform::hart::DDCommand>& m_def;
    DDContent& m_content;
};

/// The fluent writer of one menu.
class MenuBuilder {
public:
    explicit MenuBuilder(DDDefinition<platform::hart::DDMenu>& def) : m_def(def) {}

    MenuBuilder& help(std::string text);
    MenuBuilder& items(std::vector<ItemName> items);
    MenuBuilder& review();
    MenuBuilder& validWhen(std::function<bool(ComputeScope&)> condition);

private:
    DDDefinition<platform::hart::DDMenu>& m_def;
};

/// Writes the sample DD's objects into a DDContent. Names are unique across all kinds, as the
/// worker database keeps one object per name; a second object under a name raises.
class DDBuilder {
public:
    /// `variant`: the comma-separated flags of a test variant of the DD; empty for the shipped DD.
    explicit DDBuilder(DDContent& content, std::string variant = {})
        : m_content(content), m_variant(std::move(variant)) {}

    /// Whether the DD being built is a test variant with that flag.
    bool hasFlag(std::string_view flag) const;

    VariableBuilder variable(std::string name, platform::hart::DDVariableTypeCode code,
                             std::int32_t size);
    CommandBuilder command(std::int16_t number, std::string name, std::int32_t operation);
    MenuBuilder menu(std::string name, std::string label);
    void editDisplay(std::string name, std::string label, std::vector<ItemName> displayItems,
                     std::vector<ItemName> editItems, std::vector<std::string> preEdit = {},
                     std::vector<std::string> postEdit = {});
    /// A method; `validity` none means always valid.
    void method(std::string name, std::string label, MethodBody body,
                std::function<bool(ComputeScope&)> validity = {}, std::string help = {});
    void refreshRelation(std::string name, std::vector<std::string> watched,
                         std::vector<std::string> updated,
                         ComputeFn<platform::hart::DDRefreshRelation> specifier = {});
    void unitRelation(std::string name, std::string unitVariable,
                      std::vector<std::string> dependents,
                      ComputeFn<platform::hart::DDUnitRelation> specifier = {});
    void writeAsOne(std::string name, std::string label, std::vector<std::string> members);
    /// An array; each element is (index, object name, description).
    struct Element {
        std::int16_t index;
        std::string name;
        std::string description = {};
    };
    void array(std::string name, std::string label, std::vector<Element> elements);
    void collection(std::string name, std::string label,
                    std::vector<std::pair<std::string, std::string>> members);

    /// Looks up the kinds of every reference written by name and copies the indexed arrays into
    /// the index variables. Raises ComError E_INVALIDARG naming the first reference to an object
    /// the DD does not define (and that is no host item).
    void finish();

private:
    DDContent& m_content;
    std::string m_variant;
};

/// A response code with its type and texts.
platform::hart::DDResponseCode code(std::int16_t value, std::int32_t type, std::string description,
                                    std::string help = {});
/// The usual meaning of a response code that means the same in every command (2, 3, 4, 5, 6, 7,
/// 16, 29, 32); raises E_INVALIDARG for a code whose meaning depends on the command.
platform::hart::DDResponseCode code(std::int16_t value);
/// `code(0)` followed by the usual meanings of `values`.
std::vector<platform::hart::DDResponseCode> usualCodes(std::vector<std::int16_t> values);

} // namespace samplept7
