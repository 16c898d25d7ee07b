/*
 * Serves one prebuilt device description to a host. The Init methods hand its objects to a
 * component set's worker database, the Compute methods bring a single object's attributes up to
 * date by name, and ExecuteMethodBody runs the code of a method. They all read the same shared
 * DDContent, chosen by the variant string at construction, and the model keeps no other state
 * between calls. Most Compute methods go through computeFrom, while the Init methods that add
 * objects go through addAll. Two registrations make the model creatable under two class names that
 * differ in the variant they pass.
 */
#include "devices/SamplePT7/SampleDataModel.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/MethodRun.h"
#include "devices/SamplePT7/SampleContent.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/hart/IDDBuiltinLib.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

namespace samplept7 {

using platform::com::ComError;
using platform::hart::DDObjectCollection;
using platform::hart::IDDComponents;
using platform::hart::IDDDataModel;
using platform::hart::IDDWorkerDB;

namespace {

// The source named in every ComError thrown here, also when the model was created as SamplePT7Alt.
constexpr const char* kSource = "SamplePT7.DDDataModel";

// Turns both a null component set and a missing database into E_POINTER errors, so addAll can use
// the result without a check of its own.
std::shared_ptr<IDDWorkerDB> workerDB(const IDDDataModel::ComponentsPtr& components) {
    if (!components)
        throw ComError(platform::com::E_POINTER, kSource, "no component set to add the DD to");
    auto db = components->DDWorkerDB();
    if (!db)
        throw ComError(platform::com::E_POINTER, kSource,
                       "the component set has no worker database");
    return db;
}

/// Adds every object of `table` to the worker database, and its definition to `list` if any.
template <class T>
void addAll(const IDDDataModel::ComponentsPtr& components, const DefinitionTable<T>& table,
            DDObjectCollection* list = nullptr) {
    // Fetched once, ahead of the loop: a missing component set or database raises even for an
    // empty table, and before anything reaches `list`.
    const auto db = workerDB(components);
    for (const auto& def : table) {
        db->AddObject(def.object.Entry());
        if (list)
            list->Add(def.object.Definition());
    }
}

/// Runs the DD's computation of the object of that name, if it has one. Names the DD does not
/// define (the system's own items) pass unchanged: the model answers for every object.
template <class T>
bool computeFrom(const DDContent& content, const DefinitionTable<T>& table,
                 const IDDDataModel::KernelPtr& kernel,
                 const IDDDataModel::ComponentsPtr& components, const std::string& name,
                 T& object) {
    // The table has to be the one that matches T; a name that belongs to another kind of object
    // counts as unknown here.
    const auto* def = table.find(name);
    if (def && def->compute) {
        // The scope ties the computation to this caller's kernel and components, as the content
        // itself is shared between models. It lives just for this one computation.
        ComputeScope scope(kernel, components, content);
        def->compute(scope, object);
    }
    // True in all three cases: unknown name, entry without a computation (Object stays as it came
    // in) and computation done. A computation can report failure only by throwing.
    return true;
}

// A namespace-scope object, so the class is registered when this file's statics are initialised,
// with no explicit call.
const platform::com::ClassRegistration kDataModelClass("SamplePT7.DDDataModel",
                                                       platform::com::factoryOf<SampleDataModel>());
// The second DD class: the same device, whose DD defines host items of its own.
const platform::com::ClassRegistration kAltDataModelClass("SamplePT7Alt.DDDataModel", [] {
    // The environment is read when a model is created, not at registration. With SAMPLEPT7_VARIANT
    // set to "a,b" the variant becomes "a,b,override_host"; unset, it is "override_host"; if the
    // flag is already there, the string stays as it is.
    return std::make_shared<SampleDataModel>(withVariantFlag(selectedVariant(), kOverrideHost));
});

} // namespace

SampleDataModel::SampleDataModel() : SampleDataModel(selectedVariant()) {}

// Binds a reference, not a copy; this holds because sampleContent never destroys what it built.
// The cache key is the exact string, so "a,b" and "b,a" build two separate contents.
SampleDataModel::SampleDataModel(const std::string& variant) : m_content(sampleContent(variant)) {}

platform::com::ObjectPtr SampleDataModel::GetCompilerAttrs() {
    return nullptr;
}

void SampleDataModel::InitVariables(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                    DDObjectCollection&) {
    // Variables go to the worker database alone; the two collections are left unnamed because
    // nothing is added to them.
    addAll(ComponentModel, m_content.variables);
}

void SampleDataModel::InitCommands(const ComponentsPtr& ComponentModel,
                                   DDObjectCollection& Commands, DDObjectCollection&) {
    // Commands are also listed in the caller's collection, besides being added to the database.
    addAll(ComponentModel, m_content.commands, &Commands);
}

void SampleDataModel::InitCollections(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                      DDObjectCollection&) {
    addAll(ComponentModel, m_content.collections);
}

void SampleDataModel::InitMenus(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                DDObjectCollection&) {
    addAll(ComponentModel, m_content.menus);
}

void SampleDataModel::InitEditDisplays(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                       DDObjectCollection&) {
    addAll(ComponentModel, m_content.editDisplays);
}

void SampleDataModel::InitMethods(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                  DDObjectCollection&) {
    addAll(ComponentModel, m_content.methods);
}

void SampleDataModel::InitRelations(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                    DDObjectCollection& Relations) {
    addAll(ComponentModel, m_content.refreshRelations, &Relations);
    addAll(ComponentModel, m_content.unitRelations, &Relations);
    // No list is passed, so a caller that walks `Relations` finds the refresh and unit relations
    // but not these.
    addAll(ComponentModel, m_content.writeAsOnes);
}

void SampleDataModel::InitArrays(const ComponentsPtr& ComponentModel, DDObjectCollection&,
                                 DDObjectCollection&) {
    addAll(ComponentModel, m_content.arrays);
}

bool SampleDataModel::ComputeArrayAttrs(const KernelPtr& Kernel,
                                        const ComponentsPtr& ComponentModel,
                                        const std::string& Name, platform::hart::DDArray& Object) {
    return computeFrom(m_content, m_content.arrays, Kernel, ComponentModel, Name, Object);
}

// Works in two steps: first the items that stand for array elements are pointed at real variables,
// then the command's own computation runs, if it has one.
bool SampleDataModel::ComputeCmdAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                      const std::string& Name, platform::hart::DDCommand& Object) {
    const auto elements = m_content.elementItems.find(Name);
    if (elements != m_content.elementItems.end() && m_content.commands.find(Name) != nullptr) {
        ComputeScope scope(Kernel, ComponentModel, m_content);
        for (const auto& element : elements->second) {
            // Looked up by transaction number, not by position. An Object without that transaction
            // is skipped rather than treated as an error.
            auto* transaction = Object.Transactions().ItemByNumber(element.transaction);
            if (!transaction)
                continue;
            auto& items = element.reply ? transaction->ReplyItems() : transaction->RequestItems();
            // Positions count from 1, so the last valid one equals Count: with 3 items, position 3
            // is bound and position 4 is skipped.
            if (element.position > items.Count())
                continue;
            // Resolved anew on every call, so a changed index variable takes effect the next time
            // the command is computed. When this fails, the throw leaves items handled earlier in
            // the loop already rebound, and the command's own computation does not run.
            const auto ref = scope.resolve(element.path);
            if (!ref)
                throw ComError(platform::com::kSubscriptOutOfRange, kSource,
                               "command " + Name + ": " + element.path.indexVariable +
                                   " selects no element of " + element.path.array);
            items.Item(element.position).SetReference(*ref);
        }
    }
    // Comes last so that the computation sees the items already bound.
    return computeFrom(m_content, m_content.commands, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeCollectionAttrs(const KernelPtr& Kernel,
                                             const ComponentsPtr& ComponentModel,
                                             const std::string& Name,
                                             platform::hart::DDCollection& Object) {
    return computeFrom(m_content, m_content.collections, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeEditDisplayAttrs(const KernelPtr& Kernel,
                                              const ComponentsPtr& ComponentModel,
                                              const std::string& Name,
                                              platform::hart::DDEditDisplay& Object) {
    return computeFrom(m_content, m_content.editDisplays, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeMenuAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                       const std::string& Name, platform::hart::DDMenu& Object) {
    return computeFrom(m_content, m_content.menus, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeMethodAttrs(const KernelPtr& Kernel,
                                         const ComponentsPtr& ComponentModel,
                                         const std::string& Name,
                                         platform::hart::DDMethod& Object) {
    return computeFrom(m_content, m_content.methods, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeRefreshSpecifier(const KernelPtr& Kernel,
                                              const ComponentsPtr& ComponentModel,
                                              const std::string& Name,
                                              platform::hart::DDRefreshRelation& Object) {
    return computeFrom(m_content, m_content.refreshRelations, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeUnitSpecifier(const KernelPtr& Kernel,
                                           const ComponentsPtr& ComponentModel,
                                           const std::string& Name,
                                           platform::hart::DDUnitRelation& Object) {
    return computeFrom(m_content, m_content.unitRelations, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeVarAttrs(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                      const std::string& Name, platform::hart::DDVariable& Object) {
    return computeFrom(m_content, m_content.variables, Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeWriteAsOneSpecifier(const KernelPtr& Kernel,
                                                 const ComponentsPtr& ComponentModel,
                                                 const std::string& Name,
                                                 platform::hart::DDWriteAsOne& Object) {
    return computeFrom(m_content, m_content.writeAsOnes, Kernel, ComponentModel, Name, Object);
}

void SampleDataModel::ExecuteMethodBody(const KernelPtr& Kernel,
                                        const ComponentsPtr& ComponentModel,
                                        const std::string& Name,
                                        platform::hart::WorkerDBEntry& Context, bool& InAbort) {
    // Looked up before the pointer checks, so a name without a body returns quietly even when
    // Kernel or ComponentModel is null.
    const auto body = m_content.bodies.find(Name);
    if (body == m_content.bodies.end())
        return;
    if (!ComponentModel || !Kernel)
        throw ComError(platform::com::E_POINTER, kSource,
                       "method " + Name + " needs a kernel and a component set");
    auto builtins = ComponentModel->DDBuiltinLib(Context, Name);
    if (!builtins)
        throw ComError(platform::com::E_POINTER, kSource,
                       "the component set gave no builtin object for method " + Name);
    DDObjectCollection abortMethods;
    {
        // The inner block ends the run before the builtin object is released below. If the body
        // throws, the abort methods are not started.
        MethodRun run(Kernel, m_content, Name, builtins);
        body->second(run);
        // The list is taken now because the builtin object is gone by the time the loop runs.
        // Example: a method aborts with B and C listed and InAbort false, so B and then C run;
        // with InAbort true the list stays empty and the loop does nothing.
        if (run.aborted() && !InAbort)
            abortMethods = builtins->AbortMethodsList();
    }
    // Gives up this method's hold on the builtin object before the abort methods start, so they do
    // not run while it is still held here.
    builtins.reset();
    for (const auto& method : abortMethods) {
        // Set afresh for each method, so a change made during one call cannot carry over to the
        // next; the caller's InAbort is never written.
        auto inAbort = true;
        Kernel->ExecuteMethod(method, Context, inAbort);
    }
}

bool SampleDataModel::ComputeMethodValidity(const KernelPtr& Kernel,
                                            const ComponentsPtr& ComponentModel,
                                            const std::string& Name,
                                            platform::hart::DDMethod& Object) {
    // Validity is read from Object after a full attribute computation. For a name the DD does not
    // define, the answer is whatever Object already held.
    ComputeMethodAttrs(Kernel, ComponentModel, Name, Object);
    return Object.Valid();
}

bool SampleDataModel::ComputeVarType(const KernelPtr& Kernel, const ComponentsPtr& ComponentModel,
                                     const std::string& Name, platform::hart::DDVariable& Object) {
    // Differs from ComputeVarAttrs, which returns true for unknown names: here false tells the
    // caller that the DD has no such variable. For a known one, all attributes are computed, not
    // just the type.
    if (!m_content.variables.find(Name))
        return false;
    return ComputeVarAttrs(Kernel, ComponentModel, Name, Object);
}

bool SampleDataModel::ComputeVarValidity(const KernelPtr& Kernel,
                                         const ComponentsPtr& ComponentModel,
                                         const std::string& Name,
                                         platform::hart::DDVariable& Object) {
    // The returned bool is ignored because it is always true; the answer lies in Object.
    ComputeVarAttrs(Kernel, ComponentModel, Name, Object);
    return Object.Valid();
}

} // namespace samplept7
