#pragma once

#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDWriteAsOne.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace samplept7 {

class ComputeScope;
class MethodRun;

/// Computes the attributes of one object that depend on other variables.
template <class T> using ComputeFn = std::function<void(ComputeScope&, T&)>;
/// The body of a DD method.
using MethodBody = std::function<void(MethodRun&)>;

/// One DD object as the sample DD defines it: the object with its fixed attributes, and the
/// computation of the attributes that depend on other variables (none when there are none).
template <class T> struct DDDefinition {
    T object;
    ComputeFn<T> compute;
};

/// `array[indexVariable]`, followed through the named collection members.
struct ElementPath {
    std::string array;
    std::string indexVariable;
    std::vector<std::string> members;
};

/// A request or reply item of a command that stands for an array element (through members).
struct ElementItem {
    std::int16_t transaction;
    bool reply;
    std::int32_t position; ///< 1-based, as in the item list
    ElementPath path;
};

/// The definitions of one kind in the order they were written, with lookup by exact name.
/// References to the definitions stay valid while definitions are added.
template <class T> class DefinitionTable {
public:
    DDDefinition<T>& add(T object) {
        const auto name = object.Definition().Name();
        m_index.emplace(name, m_items.size());
        m_items.push_back({std::move(object), {}});
        return m_items.back();
    }
    const DDDefinition<T>* find(const std::string& name) const {
        const auto found = m_index.find(name);
        return found == m_index.end() ? nullptr : &m_items[found->second];
    }
    DDDefinition<T>* find(const std::string& name) {
        const auto found = m_index.find(name);
        return found == m_index.end() ? nullptr : &m_items[found->second];
    }
    std::size_t size() const noexcept { return m_items.size(); }
    auto begin() const noexcept { return m_items.begin(); }
    auto end() const noexcept { return m_items.end(); }
    auto begin() noexcept { return m_items.begin(); }
    auto end() noexcept { return m_items.end(); }

private:
    std::deque<DDDefinition<T>> m_items;
    std::unordered_map<std::string, std::size_t> m_index;
};

/// Everything the sample DD defines, built once and then only read.
struct DDContent {
    DefinitionTable<platform::hart::DDVariable> variables;
    DefinitionTable<platform::hart::DDCommand> commands;
    DefinitionTable<platform::hart::DDMenu> menus;
    DefinitionTable<platform::hart::DDEditDisplay> editDisplays;
    DefinitionTable<platform::hart::DDMethod> methods;
    DefinitionTable<platform::hart::DDRefreshRelation> refreshRelations;
    DefinitionTable<platform::hart::DDUnitRelation> unitRelations;
    DefinitionTable<platform::hart::DDWriteAsOne> writeAsOnes;
    DefinitionTable<platform::hart::DDArray> arrays;
    DefinitionTable<platform::hart::DDCollection> collections;
    std::unordered_map<std::string, MethodBody> bodies;

    /// The kind of the object of that name; none when the DD defines no such object.
    std::optional<platform::hart::DDObjectKind> kindOf(const std::string& name) const {
        const auto found = m_kinds.find(name);
        if (found == m_kinds.end())
            return std::nullopt;
        return found->second;
    }
    /// Notes the name of a new object; false when the name is taken.
    bool claimName(const std::string& name, platform::hart::DDObjectKind kind) {
        return m_kinds.emplace(name, kind).second;
    }
    /// The command with that HART number; nullptr when the DD has none.
    const DDDefinition<platform::hart::DDCommand>* commandByNumber(std::int32_t number) const {
        for (const auto& def : commands)
            if (def.object.Number() == number)
                return &def;
        return nullptr;
    }

    /// The element items of each command, by command name.
    std::unordered_map<std::string, std::vector<ElementItem>> elementItems;
    /// Index variables whose type gets a copy of their array when the DD is finished.
    std::vector<std::pair<std::string, std::string>> pendingIndexArrays;

private:
    std::unordered_map<std::string, platform::hart::DDObjectKind> m_kinds;
};

} // namespace samplept7
