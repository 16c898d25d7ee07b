#include "tests/Ctrl/container/ContainerTest.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "tests/support/SampleOfflineSet.h"

#include <QWidget>

#include <algorithm>

namespace ctrltest {

namespace {

using platform::com::ObjectPtr;

const std::string kTracerKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer]\r\n"
                               "\"ClassName\"=\"ContainerTest.Tracer\"\r\n\r\n";

class NotAView : public platform::ui::Control {};

} // namespace

ContainerTest::ContainerTest(const std::string& registryKeys)
    : registry(kTracerKey + registryKeys),
      modules(kModule, [] { return ObjectPtr(std::make_shared<testsupport::StubSdkModule>()); }),
      noViews(kNoView, [] { return ObjectPtr(std::make_shared<NotAView>()); }) {
    set = testsupport::makeSampleOfflineSet();
    // The device image, as the business object marks its online set.
    std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB())
        ->SetDataSetRole(lib::kOnlineDataSet);
    std::dynamic_pointer_cast<lib::CHARTKernel>(set->DDKernel())
        ->SetDataSetRole(lib::kOnlineDataSet);
    bridge()->SetMessageControl(messages);
    // The business object gives its bridges the frame's language.
    bridge()->SetLanguageID("en");

    views.behaviour->colour = QColor(255, 250, 220);
    trends.behaviour->colour = QColor(225, 238, 255);
    site = &controls.Add(ctrl::ctrlGUIContainer::ProgID, "container");
    container = std::dynamic_pointer_cast<ctrl::ctrlGUIContainer>(site->Object());
}

ContainerTest::~ContainerTest() {
    container.reset();
    set->PrepareTermination();
}

std::shared_ptr<lib::CDDDTMGUI> ContainerTest::bridge() const {
    return std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
}

void ContainerTest::bind() {
    container->SetComponentModel(set);
}

bool ContainerTest::start(const std::string& menu, const std::string& progId,
                          const std::string& title, lib::enumGuiActions actionType) {
    std::string caption = title;
    std::string subCtrlName = progId;
    return container->StartMenu(menu, caption, actionType, subCtrlName);
}

std::string ContainerTest::keyOf(const std::string& menu, const std::string& progId) {
    std::string key = menu + "_" + progId;
    std::replace(key.begin(), key.end(), '.', '_');
    return key;
}

ctrl::TabStrip& ContainerTest::tabs() const {
    return *window().findChild<ctrl::TabStrip*>("tabSelection", Qt::FindDirectChildrenOnly);
}

QWidget* ContainerTest::child(const std::string& name) const {
    return window().findChild<QWidget*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

std::vector<std::string> ContainerTest::callsOf(const std::string& key) const {
    std::vector<std::string> calls;
    const std::string prefix = key + ".";
    for (const auto& line : *log)
        if (line.rfind(prefix, 0) == 0)
            calls.push_back(line.substr(prefix.size()));
    return calls;
}

std::vector<std::string> ContainerTest::refusals() const {
    std::vector<std::string> lines;
    for (const auto& tracer : tracerClass.tracers)
        for (const auto& call : tracer->callsOf("TraceText"))
            if (call.level == -1)
                lines.push_back(call.text);
    return lines;
}

} // namespace ctrltest
