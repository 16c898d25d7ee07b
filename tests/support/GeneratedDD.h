#pragma once

#include "tests/support/FixedKernelInformation.h"
#include "tests/support/StubDataModel.h"

#include "platform/hart/DDCommand.h"
#include "platform/hart/WorkerDBEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/// The information object of a generated DD: fixed texts, no DD folder, and the export menu as
/// its up/download menu.
class GeneratedKernelInformation : public FixedKernelInformation {
public:
    GeneratedKernelInformation() {
        name = "Generated DD";
        description = "Pressure transmitter generated for measurements";
    }
    std::string MenuName(std::int32_t number) override {
        return number == 1 ? "__TSY__ExportedVariables" : std::string();
    }
};

/// A DD data model of a chosen size, for measuring the kernel on DDs larger than the sample:
/// `variables` float variables ("GenVar_<i>") and `commands` commands ("gen_cmd_<i>", numbered
/// from 128). Two thirds of the commands read, the rest write; every read command's reply carries
/// the status items and an equal share of the variables, so every variable is read by exactly
/// one command, and the write commands carry the variables in their request alike. Nothing
/// depends on anything: every attribute is fixed when the model adds the objects. Besides them
/// the device's "tag" and "polling_address", command 0 (last in the list, without identity
/// fields, so that a channel can connect to any device), and the export menu of all generated
/// variables.
class GeneratedDDModel : public StubDataModel {
public:
    GeneratedDDModel(std::int32_t variables, std::int32_t commands);

    static std::string variableName(std::int32_t index);
    std::int32_t variableCount() const noexcept {
        return static_cast<std::int32_t>(m_variables.size());
    }
    std::int32_t readCommandCount() const noexcept { return m_readCommands; }
    /// The commands in the order the model adds them.
    const std::vector<platform::hart::DDCommand>& commands() const noexcept { return m_commands; }

    void InitVariables(const ComponentsPtr& set, platform::hart::DDObjectCollection& commands,
                       platform::hart::DDObjectCollection& relations) override;
    void InitCommands(const ComponentsPtr& set, platform::hart::DDObjectCollection& commands,
                      platform::hart::DDObjectCollection& relations) override;
    void InitCollections(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                         platform::hart::DDObjectCollection&) override {}
    /// Adds the export menu "__TSY__ExportedVariables" listing every variable in order.
    void InitMenus(const ComponentsPtr& set, platform::hart::DDObjectCollection&,
                   platform::hart::DDObjectCollection&) override;
    void InitEditDisplays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                          platform::hart::DDObjectCollection&) override {}
    void InitMethods(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                     platform::hart::DDObjectCollection&) override {}
    void InitRelations(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                       platform::hart::DDObjectCollection&) override {}
    void InitArrays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                    platform::hart::DDObjectCollection&) override {}
    bool ComputeVarAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                         platform::hart::DDVariable&) override {
        return true;
    }
    bool ComputeCmdAttrs(const KernelPtr&, const ComponentsPtr&, const std::string&,
                         platform::hart::DDCommand&) override {
        return true;
    }

private:
    std::vector<platform::hart::WorkerDBEntry> m_variables;
    std::vector<platform::hart::DDCommand> m_commands;
    std::int32_t m_readCommands = 0;
};

} // namespace testsupport
