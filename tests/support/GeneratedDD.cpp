#include "tests/support/GeneratedDD.h"

#include "tests/support/DDVariableBuilder.h"

#include "platform/hart/DDMenu.h"
#include "platform/hart/DDTransactionList.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>

namespace testsupport {

using platform::hart::DDDataItem;
using platform::hart::DDDataItemList;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;

namespace {

constexpr std::int16_t kFirstCommandNumber = 128;

/// The share of variables [first, first + count) of `total` as variable items (wrapping round).
DDDataItemList variableItems(std::int32_t first, std::int32_t count, std::int32_t total) {
    DDDataItemList items;
    for (std::int32_t i = 0; i < count; ++i)
        items.Add(DDDataItem(DDObjectRef(GeneratedDDModel::variableName((first + i) % total),
                                         DDObjectKind::Variable)));
    return items;
}

} // namespace

std::string GeneratedDDModel::variableName(std::int32_t index) {
    return "GenVar_" + std::to_string(index);
}

GeneratedDDModel::GeneratedDDModel(std::int32_t variables, std::int32_t commands) {
    m_variables.reserve(static_cast<std::size_t>(variables));
    for (std::int32_t i = 0; i < variables; ++i)
        m_variables.push_back(DDVariableBuilder(variableName(i)).available(false).entry());

    m_readCommands = std::max(1, commands * 2 / 3);
    const std::int32_t writeCommands = std::max(1, commands - m_readCommands);
    const std::int32_t perRead = (variables + m_readCommands - 1) / m_readCommands;
    const std::int32_t perWrite = (variables + writeCommands - 1) / writeCommands;
    m_commands.reserve(static_cast<std::size_t>(commands));
    for (std::int32_t c = 0; c < commands; ++c) {
        const bool read = c < m_readCommands;
        platform::hart::DDCommand command(
            DDObjectRef("gen_cmd_" + std::to_string(c), DDObjectKind::Command));
        command.SetNumber(static_cast<std::int16_t>(kFirstCommandNumber + c));
        command.SetOperation(read ? 0 : 1);
        platform::hart::DDTransaction transaction(0);
        DDDataItemList reply;
        reply.Add(DDDataItem(platform::com::Variant(std::uint8_t{0})));
        reply.Add(DDDataItem(platform::com::Variant(std::uint8_t{0})));
        const DDDataItemList carried =
            read ? variableItems(c * perRead, perRead, variables)
                 : variableItems((c - m_readCommands) * perWrite, perWrite, variables);
        for (const auto& item : carried)
            reply.Add(item);
        if (!read)
            transaction.SetRequestItems(carried);
        transaction.SetReplyItems(std::move(reply));
        platform::hart::DDTransactionList transactions;
        transactions.Add(std::move(transaction));
        command.SetTransactions(std::move(transactions));
        m_commands.push_back(std::move(command));
    }
    // Command 0, last: a channel asks it when it connects, to check the device's identity. Its
    // reply carries no identity field, so any device passes.
    platform::hart::DDCommand identify(
        DDObjectRef("read_unique_identifier", DDObjectKind::Command));
    identify.SetNumber(0);
    identify.SetOperation(0);
    platform::hart::DDTransaction transaction(0);
    DDDataItemList reply;
    reply.Add(DDDataItem(platform::com::Variant(std::uint8_t{0})));
    reply.Add(DDDataItem(platform::com::Variant(std::uint8_t{0})));
    transaction.SetReplyItems(std::move(reply));
    platform::hart::DDTransactionList transactions;
    transactions.Add(std::move(transaction));
    identify.SetTransactions(std::move(transactions));
    m_commands.push_back(std::move(identify));
}

void GeneratedDDModel::InitVariables(const ComponentsPtr& set, platform::hart::DDObjectCollection&,
                                     platform::hart::DDObjectCollection&) {
    const auto db = set->DDWorkerDB();
    for (const auto& entry : m_variables)
        db->AddObject(entry);
    // The device's address, as every HART DD defines it; not among the generated variables.
    db->AddObject(DDVariableBuilder("tag", platform::hart::ddvTPackedAscii)
                      .size(8)
                      .value(platform::com::Variant(std::string("GEN")))
                      .entry());
    db->AddObject(DDVariableBuilder("polling_address", platform::hart::ddvTUnsigned)
                      .size(1)
                      .value(platform::com::Variant(std::int32_t{0}))
                      .entry());
}

void GeneratedDDModel::InitCommands(const ComponentsPtr& set,
                                    platform::hart::DDObjectCollection& commands,
                                    platform::hart::DDObjectCollection&) {
    const auto db = set->DDWorkerDB();
    for (const auto& command : m_commands) {
        db->AddObject(command.Entry());
        commands.Add(command.Definition());
    }
}

void GeneratedDDModel::InitMenus(const ComponentsPtr& set, platform::hart::DDObjectCollection&,
                                 platform::hart::DDObjectCollection&) {
    platform::hart::DDMenu menu(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu));
    for (const auto& entry : m_variables)
        menu.Items().Add(platform::hart::DDMenuItem(entry.ObjectDefinition()));
    set->DDWorkerDB()->AddObject(platform::hart::WorkerDBEntry(menu));
}

} // namespace testsupport
