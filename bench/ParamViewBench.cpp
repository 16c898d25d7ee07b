// The parameter view's pages: a page of a menu is built and shown when the user opens it, and
// every value it shows is brought up to date as the device's answers come in. Both must keep up
// with the user on long menus. Measured on generated DDs of growing size, on the page of the menu
// that lists every variable, with the widgets on Qt's offscreen platform.
#include "Ctrl/display/DisplayContainer.h"
#include "Ctrl/display/TSYDisplayStack.h"
#include "Ctrl/paramview/ToolsModule.h"
#include "bench/OffscreenApplication.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/ui/Controls.h"
#include "tests/support/GeneratedDDSet.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

constexpr const char* kDDClass = "BenchParamView";

/// The menu of every variable of a generated DD with each entry bound to its variable's stored
/// entry, as the kernel hands a started menu to the view, and a display stack in a shown window.
class Page {
public:
    explicit Page(std::int32_t variables) : m_generated(variables, kDDClass) {
        const auto database = m_generated.set->DDWorkerDB();
        menu = database->ReadObject(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu))
                   ->MakeMenu();
        for (auto& item : menu.Items())
            item.SetEntry(database->ReadObject(item.Reference()));
        m_host.resize(800, 600);
        m_host.show();
        platform::ui::Extender& added = m_controls.Add(ctrl::TSYDisplayStack::ProgID, "StackObj");
        added.Move(0, 0, 800, 600);
        added.SetVisible(true);
        stack = std::dynamic_pointer_cast<ctrl::TSYDisplayStack>(added.Object());
        settle();
    }

    /// What returning to the event loop does: layouts, deletions and the paint of the window.
    void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_host.repaint();
    }

    /// Each variable's entry with a value `step` apart from the one the page shows.
    std::vector<WorkerDBEntry> changedEntries(double step) const {
        std::vector<WorkerDBEntry> entries;
        for (const auto& item : menu.Items()) {
            WorkerDBEntry entry = *item.Entry();
            auto& variable = entry.MakeVariable();
            variable.SetValue(platform::com::Variant(variable.Value().toDouble() + step));
            variable.SetAvailable(true);
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    platform::hart::DDMenu menu;
    std::shared_ptr<ctrl::TSYDisplayStack> stack;

private:
    testsupport::GeneratedDDSet m_generated;
    QWidget m_host;
    platform::ui::Controls m_controls{m_host, platform::ui::ScaleMode::Pixels};
};

/// A page of `state.range(0)` parameters built from its menu and shown.
void BuildAndShowAPage(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    Page page(variables);
    for (auto _ : state) {
        ctrl::ToolsModule::CreateMenuItems(*page.stack, page.menu, nullptr);
        page.settle();
        state.PauseTiming();
        page.stack->Cut(0);
        page.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * variables);
    state.SetLabel(std::to_string(variables) + " items");
}
BENCHMARK(BuildAndShowAPage)
    ->Arg(50)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

/// One refresh of a page of `state.range(0)` parameters: every value it shows has changed.
void RefreshEveryShownValue(benchmark::State& state) {
    const auto variables = static_cast<std::int32_t>(state.range(0));
    Page page(variables);
    ctrl::ToolsModule::CreateMenuItems(*page.stack, page.menu, nullptr);
    page.settle();
    const std::vector<WorkerDBEntry> refreshes[] = {page.changedEntries(1.5),
                                                    page.changedEntries(2.5)};
    std::size_t turn = 0;
    for (auto _ : state) {
        for (const WorkerDBEntry& entry : refreshes[turn])
            ctrl::ToolsModule::BuildPage(*page.stack, entry, nullptr, false);
        page.settle();
        turn = 1 - turn;
    }
    state.SetItemsProcessed(state.iterations() * variables);
    state.SetLabel(std::to_string(variables) + " values");
}
BENCHMARK(RefreshEveryShownValue)
    ->Arg(50)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInAnApplication(argc, argv);
}
