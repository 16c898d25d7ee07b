/*
 * Decides whether two component sets hold the same variable values. InitCompare must supply sets
 * and menus first; Compare then walks each menu against the other set, reading variables from the
 * worker database or, for entries not yet computed, from the kernel. A difference in kind,
 * validity or value goes to the event sink and ends the walk, while menus that do not match only
 * give false. ReleaseCompare lets go of the sets and menus.
 */
#include "Lib/fdtxml/clsDiagnosis.h"

#include "Lib/common/ValueCodec.h"
#include "Lib/database/CDDComponents.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDWorkerDB.h"

#include <optional>

namespace lib {

namespace {

using namespace platform::hart;

constexpr const char* kSource = "clsDiagnosis";

/// The variable as the set holds it; through the set's kernel when the database has not yet
/// computed its type or attributes. None when neither knows it.
std::optional<DDVariable> readVariable(CDDComponents& set, const DDObjectRef& reference) {
    const auto database = set.DDWorkerDB();
    const auto kernel = set.DDKernel();
    // An incomplete set is an error of its own, kept apart from the empty result that means an
    // unknown variable.
    if (!database || !kernel)
        throw ComError(E_POINTER, kSource, "the component set is not complete");
    const auto entry = database->ReadObject(reference);
    // Without a database entry the kernel is not asked; it serves only entries that exist but lack
    // a computed type or attributes.
    if (!entry)
        return std::nullopt;
    if (entry->MakeVariable().TypeInfo().TypeCode() == ddvTNotComputed ||
        !entry->AttributesAvailable())
        return kernel->GetVariable(reference);
    return entry->MakeVariable();
}

} // namespace

clsDiagnosis::clsDiagnosis() = default;
clsDiagnosis::~clsDiagnosis() = default;

// The sets are shared with the caller, so Compare sees their values at the time it runs; the menus
// are copied and stay as they were here.
void clsDiagnosis::InitCompare(const std::string& systemTag,
                               std::shared_ptr<CDDComponents> ComponentModel1,
                               std::shared_ptr<CDDComponents> ComponentModel2,
                               const DDMenu& UploadVariableMenu1,
                               const DDMenu& UploadVariableMenu2) {
    m_systemTag = systemTag;
    m_Components1 = std::move(ComponentModel1);
    m_Components2 = std::move(ComponentModel2);
    m_Menu1 = std::make_unique<DDMenu>(UploadVariableMenu1);
    m_Menu2 = std::make_unique<DDMenu>(UploadVariableMenu2);
}

void clsDiagnosis::ReleaseCompare() {
    m_systemTag.clear();
    m_Menu1.reset();
    m_Menu2.reset();
    m_Components1.reset();
    m_Components2.reset();
}

std::shared_ptr<CDDComponents> clsDiagnosis::ComponentModel(std::int16_t Index) const {
    return Index == 0 ? m_Components1 : Index == 1 ? m_Components2 : nullptr;
}

const DDMenu* clsDiagnosis::UploadMenu(std::int16_t Index) const {
    return Index == 0 ? m_Menu1.get() : Index == 1 ? m_Menu2.get() : nullptr;
}

bool clsDiagnosis::Compare() {
    if (!m_Menu1 || !m_Menu2 || !m_Components1 || !m_Components2)
        return false;
    if (m_Menu1->Items().Count() != m_Menu2->Items().Count())
        return false;
    // Both directions are needed because the walk skips variables that are invalid in the set it
    // starts from. One invalid in set 1 but valid in set 2 passes the first walk and fails the
    // second with VALIDITY. The second walk runs only after the first succeeds, so at most one
    // difference is reported.
    return CompareDataSets(*m_Components1, *m_Menu1, *m_Components2, *m_Menu2) &&
           CompareDataSets(*m_Components2, *m_Menu2, *m_Components1, *m_Menu1);
}

bool clsDiagnosis::CompareDataSets(CDDComponents& setX, const DDMenu& menuX, CDDComponents& setY,
                                   const DDMenu& menuY) {
    for (const DDMenuItem& item : menuX.Items()) {
        const auto& reference = item.Reference();
        if (reference.Kind() != DDObjectKind::Variable || reference.Name() == "device_status")
            continue;
        const auto variable = readVariable(setX, reference);
        if (!variable)
            throw ComError(E_FAIL, kSource,
                           "the data set holds no variable '" + reference.Name() + "'");
        if (variable->IsClass(DDVariableClass::Dynamic) ||
            variable->IsClass(DDVariableClass::Local) || !variable->Valid() ||
            !variable->Available())
            continue;

        bool found = false;
        // The search uses the definition of the variable that was read, not the reference in the
        // menu item.
        for (const DDMenuItem& candidate : menuY.Items())
            if (candidate.Reference() == variable->Definition()) {
                found = true;
                break;
            }
        // A variable missing from the other menu ends the compare without a report to the sink.
        if (!found)
            return false;
        const auto counterpart = readVariable(setY, variable->Definition());
        // A variable unknown to the other set is replaced by a default-constructed one and goes
        // through the same checks.
        const DDVariable other = counterpart ? *counterpart : DDVariable();

        const auto& name = variable->Definition().Name();
        // Kind comes before validity and value, so the value comparisons below meet only variables
        // of one type code.
        if (variable->TypeInfo().TypeCode() != other.TypeInfo().TypeCode()) {
            reportFailure("KIND", name);
            return false;
        }
        if (!other.Valid()) {
            reportFailure("VALIDITY", name);
            return false;
        }
        // A text the device fills to its field's size is the same text unfilled: an instance
        // that took it from a document holds it without the blanks. A number is the same when
        // the device gets the same float for it.
        if (!SameToDevice(variable->TypeInfo(), variable->Value(), other.Value()) &&
            !SameFieldText(variable->TypeInfo(), variable->Value(), other.Value())) {
            reportFailure("VALUE", name);
            return false;
        }
    }
    return true;
}

// Without a sink the difference shows only in Compare's result.
void clsDiagnosis::reportFailure(const char* check, const std::string& name) const {
    if (m_EventSink)
        m_EventSink->OnErrorMessage(m_systemTag, std::string("COMPARE FAILED (") + check +
                                                     "): VARIABLE " + name);
}

} // namespace lib
