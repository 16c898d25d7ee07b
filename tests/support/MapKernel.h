#pragma once

#include "tests/support/StubKernel.h"

#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// A kernel that answers variables and menus from maps a test fills, the way the kernel guard
/// answers: none for a name it does not know. `read` holds what a device read gives for a name
/// (default: the variable itself); every read is recorded.
class MapKernel : public StubKernel {
public:
    std::map<std::string, platform::hart::DDVariable> variables;
    std::map<std::string, platform::hart::DDVariable> read;
    std::map<std::string, platform::hart::DDMenu> menus;
    std::vector<std::string> reads;

    /// Adds `variable` under its DD name.
    void add(const platform::hart::DDVariable& variable) {
        variables[variable.Definition().Name()] = variable;
    }
    /// Adds a menu labelled `label` with one item per reference.
    void addMenu(const std::string& name, const std::string& label,
                 const std::vector<platform::hart::DDObjectRef>& items) {
        platform::hart::DDMenu menu(
            platform::hart::DDObjectRef(name, platform::hart::DDObjectKind::Menu));
        menu.SetLabel(label);
        for (const auto& item : items)
            menu.Items().Add(platform::hart::DDMenuItem(item));
        menus[name] = menu;
    }

    std::optional<platform::hart::DDVariable>
    GetVariable(const platform::hart::DDObjectRef& definition) override {
        return find(variables, definition.Name());
    }
    std::optional<platform::hart::DDVariable>
    ReadVariable(const platform::hart::DDObjectRef& definition) override {
        reads.push_back(definition.Name());
        if (auto fresh = find(read, definition.Name()))
            return fresh;
        return find(variables, definition.Name());
    }
    std::optional<platform::hart::DDMenu>
    GetMenu(const platform::hart::DDObjectRef& definition) override {
        return find(menus, definition.Name());
    }

private:
    template <class T>
    static std::optional<T> find(const std::map<std::string, T>& map, const std::string& name) {
        const auto found = map.find(name);
        return found == map.end() ? std::nullopt : std::optional<T>(found->second);
    }
};

} // namespace testsupport
