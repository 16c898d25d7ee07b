#pragma once

// The fewest read commands that fetch the variables of a DD's up/download menu, for the
// benchmarks that measure how many HART commands an upload sends: every read choice the kernel's
// command search offers for each variable (command, transaction and the index values it binds),
// then an exact smallest cover of the variables by those choices.

#include "Lib/database/CDDComponents.h"
#include "Lib/database/TransferSupport.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDTransaction.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

/// A read choice as the device sees it: command, transaction and the request values it sends.
/// A request variable the choice did not bind itself (an index the search wrote into the data
/// set) is sent with its value in the data set.
inline std::string choiceKey(const platform::hart::DDTransactionDef& choice,
                             platform::hart::IDDWorkerDB& workerDB) {
    std::string key = std::to_string(choice.Command().Number()) + "/" +
                      std::to_string(choice.TransactionNumber());
    if (const auto* transaction = choice.Transaction())
        for (const auto& item : transaction->RequestItems()) {
            if (!item.Reference())
                continue;
            key += " " + item.Reference()->Name() + "=";
            if (item.Variable())
                key += item.Variable()->Value().toString();
            else if (const auto entry = workerDB.ReadObject(*item.Reference()))
                key += entry->MakeVariable().Value().toString();
        }
    return key;
}

/// The fewest sets (bit masks over the variables) whose union covers every variable: a depth
/// first search that branches on the variable with the fewest choices left.
class SmallestCover {
public:
    SmallestCover(std::size_t variableCount, std::vector<std::vector<bool>> sets)
        : m_count(variableCount), m_sets(std::move(sets)), m_best(m_sets.size() + 1) {}

    std::size_t solve() {
        std::vector<bool> covered(m_count, false);
        std::vector<std::size_t> chosen;
        search(covered, chosen);
        return m_best;
    }
    /// The sets (their positions) of one smallest cover.
    const std::vector<std::size_t>& chosen() const noexcept { return m_chosen; }

private:
    void search(const std::vector<bool>& covered, std::vector<std::size_t>& chosen) {
        const std::size_t used = chosen.size();
        if (used >= m_best)
            return;
        std::size_t pick = m_count;
        std::size_t fewest = m_sets.size() + 1;
        for (std::size_t v = 0; v < m_count; ++v) {
            if (covered[v])
                continue;
            std::size_t options = 0;
            for (const auto& set : m_sets)
                options += set[v] ? 1 : 0;
            if (options < fewest) {
                fewest = options;
                pick = v;
            }
        }
        if (pick == m_count) {
            m_best = used;
            m_chosen = chosen;
            return;
        }
        if (used + 1 >= m_best)
            return;
        for (std::size_t s = 0; s < m_sets.size(); ++s) {
            const auto& set = m_sets[s];
            if (!set[pick])
                continue;
            auto next = covered;
            for (std::size_t v = 0; v < m_count; ++v)
                next[v] = next[v] || set[v];
            chosen.push_back(s);
            search(next, chosen);
            chosen.pop_back();
        }
    }

    std::size_t m_count;
    std::vector<std::vector<bool>> m_sets;
    std::size_t m_best;
    std::vector<std::size_t> m_chosen;
};

struct CoverFigures {
    std::size_t variables = 0;
    std::size_t choices = 0;
    std::size_t fewest = 0;
    std::vector<std::string> unreadable;
    /// The read choices of one smallest cover ("command/transaction" and bound request values).
    std::vector<std::string> cover;
};

/// The device variables of the up/download menu that an upload reads, and the fewest read
/// commands that fetch them all.
inline CoverFigures fewestReadCommands(lib::CDDComponents& set) {
    using platform::hart::DDObjectKind;
    const auto kernel = set.DDKernel();
    const auto menu = kernel->GetMenu(lib::UpDownloadMenu(set));
    std::vector<std::string> variables;
    std::map<std::string, std::vector<std::size_t>> coverage;
    CoverFigures figures;
    for (const auto& item : menu->Items()) {
        if (item.Reference().Kind() != DDObjectKind::Variable)
            continue;
        const auto variable = kernel->GetVariable(item.Reference());
        if (!variable || !variable->HasHandling(platform::hart::DDHandling::Read) ||
            variable->IsClass(platform::hart::DDVariableClass::Local))
            continue;
        std::shared_ptr<platform::hart::DDTransactionDef> choice;
        bool found = false;
        for (int guard = 0; guard < 64; ++guard) {
            choice = kernel->FindReadCommand(item.Reference(), choice);
            if (!choice)
                break;
            found = true;
            coverage[choiceKey(*choice, *set.DDWorkerDB())].push_back(variables.size());
        }
        if (found)
            variables.push_back(item.Reference().Name());
        else
            figures.unreadable.push_back(item.Reference().Name());
    }
    std::vector<std::vector<bool>> sets;
    std::vector<std::string> keys;
    for (const auto& [key, members] : coverage) {
        std::vector<bool> bits(variables.size(), false);
        for (auto v : members)
            bits[v] = true;
        sets.push_back(std::move(bits));
        keys.push_back(key);
    }
    figures.variables = variables.size();
    figures.choices = sets.size();
    SmallestCover cover(variables.size(), std::move(sets));
    figures.fewest = cover.solve();
    for (const auto position : cover.chosen())
        figures.cover.push_back(keys[position]);
    return figures;
}

} // namespace benchsupport
