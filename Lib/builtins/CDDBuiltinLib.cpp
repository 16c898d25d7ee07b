/*
 * Keeps the context of one DD method run and the routines its builtins share: the current object,
 * the abort state, variable resolution, error reports and access to the parts of the component
 * set. SetComponentModel has to come before Initialize, which reads a variable object through the
 * worker database. Variables resolved from the database enter a list of touched variables;
 * SaveValues commits and empties that list, and the destructor restores what is still on it.
 * Internal errors pass through ReportMethodError, which sets the flag that IsAbort answers and
 * drops the abort methods.
 */
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/common/modDDPrintF.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "platform/com/CaseFold.h"
#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace lib {

using platform::hart::DDMethod;
using platform::hart::IDDComponents;
using platform::hart::IDDDTMGUI;
using platform::hart::IDDKernel;
using platform::hart::IDDWorkerDB;

namespace {

// Registers the factory during static initialization, so that the class can be created by its
// ProgID without a call from elsewhere.
const platform::com::ClassRegistration kRegistration(std::string(CDDBuiltinLib::ProgID),
                                                     platform::com::factoryOf<CDDBuiltinLib>());

constexpr std::int32_t kTextInternalError = 1900;
constexpr std::int32_t kTextActionAborted = 1901;

/// A NUL ends the text a DD method sees; anything after it is left over from a fixed buffer.
std::string cutAtNul(std::string text) {
    // Without a NUL the text passes unchanged; otherwise the first one decides, so "ab", NUL, "cd"
    // becomes "ab" with length 2.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

// An empty text counts as blank too, since all_of is true for an empty range. A line break does
// not count as blank.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || c == '\t'; });
}

} // namespace

CDDBuiltinLib::~CDDBuiltinLib() {
    // The end of the run: every step goes on when the one before it failed, since a destructor
    // must not raise and each step undoes a separate part of what the run left behind.
    if (m_IsAbort)
        ignoreErrors([&] {
            // Only the library's own component set keeps a record of aborted runs; with another
            // class the cast gives null and the step is skipped.
            if (const auto set = std::dynamic_pointer_cast<CDDComponents>(m_ComponentModel))
                set->NoteAbortedRun(m_MethodRun, MethodAbort{m_CurrentMethodName, m_LastPrompt,
                                                             m_LastPromptCancelled});
        });
    if (m_DisplayId != 0)
        ignoreErrors([&] { GuiBridge()->HideUserMessage(m_DisplayId); });
    // Runs before the current object is compared below, so that the comparison sees the restored
    // database and not the values the run left there.
    ignoreErrors([&] { OwnWorkerDB()->RestoreSnapshots(&m_TouchedVariables); });
    ignoreErrors([&] {
        if (!m_CurrentObject ||
            m_CurrentObject->ObjectDefinition().Kind() != DDObjectKind::Variable)
            return;
        const auto database = WorkerDB();
        const auto stored = database->ReadObject(m_CurrentObject->ObjectDefinition());
        // An object missing from the database does not return here: it is written back like one
        // that differs.
        if (stored && stored->MakeVariable() == m_CurrentObject->MakeVariable())
            return;
        // The object held here was changed by an action and not stored: bring the database and
        // the device view back in line, then fetch the real value again.
        const auto& definition = m_CurrentObject->ObjectDefinition();
        database->WriteObject(*m_CurrentObject);
        database->WriteValue(definition, m_CurrentObject->MakeVariable().Value());
        // The value put back is only a placeholder until the read below: it is marked neither to
        // be written nor available.
        database->SetVariableToBeWritten(definition, false);
        database->SetVariableAvailable(definition, false);
        RawKernel()->ReadVariable(definition);
    });
}

// --- object and method context ---------------------------------------------------------------

void CDDBuiltinLib::SetComponentModel(const std::shared_ptr<IDDComponents>& Model) {
    m_ComponentModel = Model;
}

std::shared_ptr<IDDComponents> CDDBuiltinLib::ComponentModel() {
    return m_ComponentModel;
}

void CDDBuiltinLib::SetBiRc(std::int32_t Result) {
    m_BiRc = Result;
}

std::int32_t CDDBuiltinLib::BiRc() {
    return m_BiRc;
}

bool CDDBuiltinLib::IsAbort() {
    return m_IsAbort;
}

bool CDDBuiltinLib::IsRetry() {
    return m_IsRetry;
}

platform::hart::DDObjectCollection CDDBuiltinLib::AbortMethodsList() {
    return m_AbortMethods;
}

// For a variable the entry passed in serves only as a key: the run works on the database's own
// copy. When the database has none, the current object stays empty and CheckMethodContext answers
// false.
void CDDBuiltinLib::Initialize(const WorkerDBEntry& CurrentObject,
                               const std::string& CurrentMethodName) {
    // The run this object serves is the one under way as it is made for it.
    if (const auto set = std::dynamic_pointer_cast<CDDComponents>(m_ComponentModel))
        m_MethodRun = set->CurrentMethodRun();
    m_CurrentObject = CurrentObject;
    if (CurrentObject.ObjectDefinition().Kind() == DDObjectKind::Variable)
        m_CurrentObject = WorkerDB()->ReadObject(CurrentObject.ObjectDefinition());
    m_CurrentMethodName = CurrentMethodName;
}

void CDDBuiltinLib::SetCurrentMethodState(const ObjectPtr& MethodState) {
    // Checked before the assignment, so a state of the wrong type raises and leaves the previous
    // list in place. Null is accepted and clears the list.
    if (MethodState && !std::dynamic_pointer_cast<PromptValueList>(MethodState))
        throw ComError(platform::com::kTypeMismatch, "CDDBuiltinLib.SetCurrentMethodState",
                       "the method state is not a list of prompt values");
    m_PromptValues = std::dynamic_pointer_cast<PromptValueList>(MethodState);
}

std::string CDDBuiltinLib::LangText(const std::string& Text) {
    return cutAtNul(SelectLanguageText(Text, Variant(GuiBridge()->LanguageID())));
}

std::string CDDBuiltinLib::ResourceText(std::int32_t id) {
    return LangText(LoadResourceText(id));
}

std::string CDDBuiltinLib::GetMethodTitle() {
    std::string label;
    // A failed lookup, a missing method and a blank label all end in the default title. Only the
    // lookup is shielded: fetching the text in the user's language can still raise.
    ignoreErrors([&] {
        const auto method =
            RawKernel()->GetMethod(DDObjectRef(m_CurrentMethodName, DDObjectKind::Method));
        if (method)
            label = method->Label();
    });
    if (!isBlank(label))
        return LangText(label);
    return ResourceText(idTitleMessage);
}

bool CDDBuiltinLib::CheckMethodContext() {
    if (!m_CurrentObject || m_CurrentObject->ObjectDefinition().Kind() != DDObjectKind::Variable)
        return false;
    const auto& variable = m_CurrentObject->MakeVariable();
    for (const auto* actions :
         {&variable.PreEditActions(), &variable.PostEditActions(), &variable.PreReadActions(),
          &variable.PostReadActions(), &variable.PreWriteActions(), &variable.PostWriteActions()}) {
        // Find starts at position 1 and answers 0 for no match, so a hit in one of the six action
        // lists is enough.
        if (actions->Find(m_CurrentMethodName, DDObjectKind::Method, 1) != 0)
            return true;
    }
    ReportMethodError(ResourceText(idErrWrongContext));
    return false;
}

CDDBuiltinLib::DDVariable CDDBuiltinLib::ResolveMethodVariable(const DDObjectRef& Definition) {
    if (Definition.Name() == kNaNVariableName) {
        DDVariable nan(DDObjectRef(std::string(kNaNVariableName), DDObjectKind::Variable));
        nan.TypeInfo().SetTypeCode(platform::hart::ddvTFloat);
        nan.SetValue(Variant(NaNValue()));
        return nan;
    }
    std::optional<DDVariable> variable;
    // A failing database and a name that is no variable are treated alike: the run is aborted by
    // the report first, then the caller gets the exception.
    ignoreErrors([&] { variable = OwnWorkerDB()->SnapshotVariable(Definition); });
    if (!variable) {
        ReportMethodError(idErrVarNameNotDefined, Definition.Name());
        throw ComError(E_NOTIMPL, "CDDBuiltinLib.ResolveMethodVariable",
                       "'" + Definition.Name() + "' is not a variable");
    }
    const auto& name = variable->Definition().Name();
    const auto& reference = variable->Definition();
    // The lists refuse a name they already hold, which is what a second resolution should do.
    if (!m_TouchedVariables.contains(name))
        m_TouchedVariables.add(reference, name);
    // This list outlives SaveValues, unlike the touched one, so positions stay stable: a variable
    // resolved second keeps position 2 even when it is resolved again after a save.
    if (!m_MethodVariables.contains(name))
        m_MethodVariables.add(reference, name);
    // The references taken above point into this object, so the move has to come after their last
    // use.
    return std::move(*variable);
}

// With id 0 the bridge is not called, yet the id becomes -1 in either case. If hiding raises, the
// id keeps its old value.
void CDDBuiltinLib::HideShownMessage() {
    if (m_DisplayId != 0)
        GuiBridge()->HideUserMessage(m_DisplayId);
    m_DisplayId = -1;
}

void CDDBuiltinLib::ReportMethodError(const std::string& Text) {
    // The report must reach the user and abort the run even when hiding the last message fails.
    ignoreErrors([&] { HideShownMessage(); });
    // Repeated here because HideShownMessage does not reach its own assignment when the bridge
    // raises.
    m_DisplayId = -1;
    ignoreErrors([&] {
        const auto text = ResourceText(kTextInternalError) + "\r\n" +
                          ResourceText(kTextActionAborted) + "\r\n" + Text;
        GuiBridge()->EvaluationError(text);
    });
    // No notice is asked for, since the evaluation error has already told the user.
    Abort(false);
    RemoveAllAbortMethod();
}

void CDDBuiltinLib::ReportMethodError(std::int32_t id, const std::string& s, const std::string& s1,
                                      const std::string& s2) {
    // Stays empty when the pattern cannot be loaded or filled; the report below still goes out and
    // aborts the run.
    std::string text;
    ignoreErrors([&] {
        const auto pattern = ResourceText(id);
        // Keys are matched without regard to case, and an unknown key yields no value. With s =
        // "PV", the pattern Variable "%{s}" not defined! becomes Variable "PV" not defined!
        text = DDPrintF(pattern, [&](const std::string& key) -> std::optional<Variant> {
            if (platform::com::equalsIgnoringCase(key, "s"))
                return Variant(s);
            if (platform::com::equalsIgnoringCase(key, "s1"))
                return Variant(s1);
            if (platform::com::equalsIgnoringCase(key, "s2"))
                return Variant(s2);
            return std::nullopt;
        });
    });
    ReportMethodError(text);
}

void CDDBuiltinLib::Abort(bool UserNotify) {
    if (UserNotify) {
        // The notice is a courtesy: the run is aborted whether or not it could be shown.
        ignoreErrors([&] {
            HideShownMessage();
            const auto title = GetMethodTitle();
            const auto prompt = ResourceText(idStrAbort);
            // The bridge receives the id by reference, so the destructor can hide this notice when
            // the run ends.
            GuiBridge()->ShowUserMessage(m_DisplayId, kMessageIconExclamation, title, prompt, {},
                                         -1, nullptr);
        });
    }
    m_IsAbort = true;
}

// Sets the same flag as Abort but shows no notice and leaves the list of abort methods alone.
void CDDBuiltinLib::ProcessAbort() {
    m_IsAbort = true;
}

std::int32_t CDDBuiltinLib::AddAbortMethod(const std::string& AbortMethodName) {
    m_AbortMethods.Add(DDObjectRef(AbortMethodName, DDObjectKind::Method));
    return 0;
}

std::int32_t CDDBuiltinLib::RemoveAbortMethod(const std::string& AbortMethodName) {
    const auto position = m_AbortMethods.Find(AbortMethodName, DDObjectKind::Method, 1);
    // Positions count from 1, so 0 means the name is not listed. That is an internal error: the
    // run is aborted and the whole list emptied, though the result is still 0.
    if (position == 0)
        ReportMethodError(idErrMethodNotInList, AbortMethodName);
    else
        m_AbortMethods.Remove(position);
    return 0;
}

void CDDBuiltinLib::RemoveAllAbortMethod() {
    m_AbortMethods = DDObjectCollection();
}

std::int32_t CDDBuiltinLib::SaveValues() {
    const auto database = OwnWorkerDB();
    // The list is emptied only after the commit succeeded; if the commit raises, the destructor
    // still has the names to restore.
    database->CommitSnapshots(&m_TouchedVariables);
    m_TouchedVariables = RefCollection();
    // Reads the saved state back, so that the destructor's comparison does not take a saved change
    // for an unsaved one.
    if (m_CurrentObject)
        m_CurrentObject = database->ReadObject(m_CurrentObject->ObjectDefinition());
    return 0;
}

// --- parts of the component set ---------------------------------------------------------------

std::shared_ptr<IDDComponents> CDDBuiltinLib::Components() const {
    if (!m_ComponentModel)
        throw ComError(E_POINTER, "CDDBuiltinLib", "the builtin library has no component set");
    return m_ComponentModel;
}

namespace {
// Turns a null part into E_POINTER with the part's name, so that callers of the accessors can use
// the result without a null test.
template <class Part> std::shared_ptr<Part> required(std::shared_ptr<Part> part, const char* name) {
    if (!part)
        throw ComError(E_POINTER, "CDDBuiltinLib", std::string("the component set has no ") + name);
    return part;
}
} // namespace

// The parts are fetched from the set on each call and not cached here, so a newly set component
// model takes effect at once.
std::shared_ptr<IDDKernel> CDDBuiltinLib::RawKernel() const {
    return required(Components()->DDKernel(), "kernel");
}

std::shared_ptr<IDDKernel> CDDBuiltinLib::GuardedKernel() const {
    return required(Components()->DDKernelExtension(), "kernel guard");
}

std::shared_ptr<IDDWorkerDB> CDDBuiltinLib::WorkerDB() const {
    return required(Components()->DDWorkerDB(), "worker database");
}

std::shared_ptr<CDDWorkerDB> CDDBuiltinLib::OwnWorkerDB() const {
    // WorkerDB has already refused a missing database, so null here means only that the database
    // is of another class.
    auto database = std::dynamic_pointer_cast<CDDWorkerDB>(WorkerDB());
    if (!database)
        throw ComError(platform::com::kTypeMismatch, "CDDBuiltinLib",
                       "the worker database of the component set is not the library's own");
    return database;
}

std::shared_ptr<IDDDTMGUI> CDDBuiltinLib::GuiBridge() const {
    return required(Components()->DDGUI(), "GUI bridge");
}

} // namespace lib
