#pragma once

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDDataModel.h"
#include "platform/hart/IDDErrorHandler.h"
#include "tests/support/KernelComponents.h"
#include "tests/support/StubDataModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kerneltest {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

/// The entry bound to the item of `menu` for `name`; a test failure, and an empty entry, when
/// the menu has no bound item of that name.
inline WorkerDBEntry itemEntry(const platform::hart::DDMenu& menu, const std::string& name) {
    for (const auto& item : menu.Items())
        if (item.Reference().Name() == name && item.Entry())
            return *item.Entry();
    ADD_FAILURE() << name << " is no bound item";
    return {};
}

/// A data model driven by the test: its Init members add the objects and list entries the test
/// prepared, its Compute members run per-name hooks, and every call goes into a log shared
/// with the other model ("dd:" or "host:" + member + ":" + name).
class ScriptedDataModel : public testsupport::StubDataModel {
public:
    using Kernel = platform::hart::IDDKernel;
    template <class T> using Hook = std::function<void(Kernel&, T&)>;

    ScriptedDataModel(std::string prefix, std::shared_ptr<std::vector<std::string>> log)
        : m_prefix(std::move(prefix)), m_log(std::move(log)) {}

    std::vector<WorkerDBEntry> objects;           ///< added by InitVariables, in order
    platform::hart::DDObjectCollection commands;  ///< appended by InitCommands
    platform::hart::DDObjectCollection relations; ///< appended by InitRelations
    std::set<std::string> answerNone;             ///< names computed as no object
    std::map<std::string, int> computeCount;
    std::map<std::string, Hook<platform::hart::DDVariable>> onVariable;
    std::map<std::string, Hook<platform::hart::DDCommand>> onCommand;
    std::map<std::string, Hook<platform::hart::DDArray>> onArray;
    std::map<std::string, Hook<platform::hart::DDUnitRelation>> onUnit;
    std::map<std::string, Hook<platform::hart::DDRefreshRelation>> onRefresh;
    std::map<std::string, Hook<platform::hart::DDMethod>> onMethod;
    std::map<std::string, Hook<platform::hart::DDMenu>> onMenu;
    /// Method bodies: the context and InAbort they received are logged; a hook may throw.
    std::map<std::string, std::function<void(WorkerDBEntry&, bool&)>> onBody;

    void InitVariables(const ComponentsPtr& set, platform::hart::DDObjectCollection& c,
                       platform::hart::DDObjectCollection& r) override {
        log("InitVariables", "");
        for (const auto& entry : objects)
            set->DDWorkerDB()->AddObject(entry);
        (void)c;
        (void)r;
    }
    void InitCommands(const ComponentsPtr&, platform::hart::DDObjectCollection& c,
                      platform::hart::DDObjectCollection&) override {
        log("InitCommands", "");
        for (const auto& ref : commands)
            c.Add(ref);
    }
    void InitCollections(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                         platform::hart::DDObjectCollection&) override {
        log("InitCollections", "");
    }
    void InitMenus(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                   platform::hart::DDObjectCollection&) override {
        log("InitMenus", "");
    }
    void InitEditDisplays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                          platform::hart::DDObjectCollection&) override {
        log("InitEditDisplays", "");
    }
    void InitMethods(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                     platform::hart::DDObjectCollection&) override {
        log("InitMethods", "");
    }
    void InitRelations(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                       platform::hart::DDObjectCollection& r) override {
        log("InitRelations", "");
        for (const auto& ref : relations)
            r.Add(ref);
    }
    void InitArrays(const ComponentsPtr&, platform::hart::DDObjectCollection&,
                    platform::hart::DDObjectCollection&) override {
        log("InitArrays", "");
    }

    bool ComputeVarAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                         platform::hart::DDVariable& object) override {
        return compute("ComputeVarAttrs", name, *k, object, onVariable);
    }
    bool ComputeCmdAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                         platform::hart::DDCommand& object) override {
        return compute("ComputeCmdAttrs", name, *k, object, onCommand);
    }
    bool ComputeArrayAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                           platform::hart::DDArray& object) override {
        return compute("ComputeArrayAttrs", name, *k, object, onArray);
    }
    bool ComputeCollectionAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                                platform::hart::DDCollection& object) override {
        return compute("ComputeCollectionAttrs", name, *k, object,
                       noHooks<platform::hart::DDCollection>());
    }
    bool ComputeMenuAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                          platform::hart::DDMenu& object) override {
        return compute("ComputeMenuAttrs", name, *k, object, onMenu);
    }
    bool ComputeEditDisplayAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                                 platform::hart::DDEditDisplay& object) override {
        return compute("ComputeEditDisplayAttrs", name, *k, object,
                       noHooks<platform::hart::DDEditDisplay>());
    }
    bool ComputeMethodAttrs(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                            platform::hart::DDMethod& object) override {
        return compute("ComputeMethodAttrs", name, *k, object, onMethod);
    }
    bool ComputeWriteAsOneSpecifier(const KernelPtr& k, const ComponentsPtr&,
                                    const std::string& name,
                                    platform::hart::DDWriteAsOne& object) override {
        return compute("ComputeWriteAsOneSpecifier", name, *k, object,
                       noHooks<platform::hart::DDWriteAsOne>());
    }
    bool ComputeRefreshSpecifier(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                                 platform::hart::DDRefreshRelation& object) override {
        return compute("ComputeRefreshSpecifier", name, *k, object, onRefresh);
    }
    bool ComputeUnitSpecifier(const KernelPtr& k, const ComponentsPtr&, const std::string& name,
                              platform::hart::DDUnitRelation& object) override {
        return compute("ComputeUnitSpecifier", name, *k, object, onUnit);
    }
    void ExecuteMethodBody(const KernelPtr&, const ComponentsPtr&, const std::string& name,
                           WorkerDBEntry& context, bool& inAbort) override {
        log("ExecuteMethodBody",
            name + " context=" + context.ObjectDefinition().Name() + (inAbort ? " abort" : ""));
        if (const auto hook = onBody.find(name); hook != onBody.end())
            hook->second(context, inAbort);
    }

private:
    template <class T> static std::map<std::string, Hook<T>>& noHooks() {
        static std::map<std::string, Hook<T>> none;
        return none;
    }
    void log(const std::string& member, const std::string& name) {
        m_log->push_back(m_prefix + member + (name.empty() ? "" : ":" + name));
    }
    template <class T>
    bool compute(const char* member, const std::string& name, Kernel& kernel, T& object,
                 std::map<std::string, Hook<T>>& hooks) {
        log(member, name);
        ++computeCount[name];
        if (const auto hook = hooks.find(name); hook != hooks.end())
            hook->second(kernel, object);
        return !answerNone.contains(name);
    }

    std::string m_prefix;
    std::shared_ptr<std::vector<std::string>> m_log;
};

inline DDObjectRef var(const std::string& name) {
    return {name, DDObjectKind::Variable};
}

/// A kernel in a component set with a real worker database, a recording bridge, a scripted
/// DD data model (created by ProgID) and a scripted host model.
class KernelTest : public ::testing::Test {
protected:
    static constexpr const char* kModelClass = "KernelTest.DDDataModel";

    void SetUp() override {
        testsupport::wireKernel(set, kernel, db, gui);
        kernel->SetHostDataModel(host);
        m_previousFactory = platform::com::ClassRegistry::instance().registerClass(
            kModelClass, [model = dd] { return platform::com::ObjectPtr(model); });
    }
    void TearDown() override {
        auto& registry = platform::com::ClassRegistry::instance();
        if (m_previousFactory)
            registry.registerClass(kModelClass, m_previousFactory);
        else
            registry.unregisterClass(kModelClass);
        kernel->SetComponentModel(nullptr);
    }

    /// Adds the objects to the worker database through InitializeDB.
    void initialize() { kernel->InitializeDB(kModelClass); }
    void addObject(const platform::hart::DDObject& object) {
        dd->objects.push_back(object.Entry());
    }

    /// The trace lines of one member ("[ name", lines, "] exit") in call order.
    std::vector<std::string> traceTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : *gui->traceLog)
            if (call.member != "TraceText")
                texts.push_back(call.text);
        return texts;
    }
    /// The exit texts in the order the entries closed.
    std::vector<std::string> exits() const {
        std::vector<std::string> texts;
        for (const auto& call : *gui->traceLog)
            if (call.member == "ReleaseStack")
                texts.push_back(call.text);
        return texts;
    }
    bool traced(const std::string& text) const {
        for (const auto& call : *gui->traceLog)
            if (call.text == text)
                return true;
        return false;
    }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ScriptedDataModel> dd = std::make_shared<ScriptedDataModel>("dd:", log);
    std::shared_ptr<ScriptedDataModel> host = std::make_shared<ScriptedDataModel>("host:", log);
    std::shared_ptr<lib::CHARTKernel> kernel = std::make_shared<lib::CHARTKernel>();
    std::shared_ptr<lib::CDDWorkerDB> db = std::make_shared<lib::CDDWorkerDB>();
    std::shared_ptr<testsupport::HandlerAwareGuiBridge> gui =
        std::make_shared<testsupport::HandlerAwareGuiBridge>();
    std::shared_ptr<testsupport::KernelComponents> set =
        std::make_shared<testsupport::KernelComponents>();

private:
    platform::com::ObjectFactory m_previousFactory;
};

} // namespace kerneltest
