/*
 * Keeps one DD object of varying kind behind a single owning pointer and hands it out as the class
 * the caller asks for. The Make accessors and UntypedObject all go through typed(), which refuses
 * an empty entry and then a wrong kind before it casts. Copying clones the object, while moving
 * passes the pointer on; the stamps and the availability flag go along in both cases. The special
 * members are defined here because destroying the held object needs the complete DDObject, which
 * the header only forward-declares.
 */
#include "platform/hart/WorkerDBEntry.h"

#include "platform/com/ComError.h"
#include "platform/hart/DDArray.h"
#include "platform/hart/DDCollection.h"
#include "platform/hart/DDCommand.h"
#include "platform/hart/DDEditDisplay.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/DDObject.h"
#include "platform/hart/DDRefreshRelation.h"
#include "platform/hart/DDUnitRelation.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/DDWriteAsOne.h"

#include <type_traits>

namespace platform::hart {

namespace {

// ObjectDefinition() returns a reference, so an empty entry needs an object that outlives the
// call; all empty entries share this one.
const DDObjectRef& unsetDefinition() noexcept {
    static const DDObjectRef unset;
    return unset;
}

} // namespace

WorkerDBEntry::WorkerDBEntry() noexcept = default;

WorkerDBEntry::WorkerDBEntry(const DDObject& object) : m_object(object.clone()) {}

WorkerDBEntry::WorkerDBEntry(std::unique_ptr<DDObject> object) noexcept
    : m_object(std::move(object)) {}

WorkerDBEntry::WorkerDBEntry(const WorkerDBEntry& other)
    : m_object(other.m_object ? other.m_object->clone() : nullptr),
      m_attributesStamp(other.m_attributesStamp), m_valueStamp(other.m_valueStamp),
      m_attributesAvailable(other.m_attributesAvailable) {}

// The source is left without an object, but its stamps and flag keep their values, since moving
// plain numbers only copies them.
WorkerDBEntry::WorkerDBEntry(WorkerDBEntry&& other) noexcept = default;

WorkerDBEntry& WorkerDBEntry::operator=(const WorkerDBEntry& other) {
    if (this != &other) {
        // The clone is made before anything here changes, so if copying throws, this entry keeps
        // its old object and stamps.
        WorkerDBEntry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

WorkerDBEntry& WorkerDBEntry::operator=(WorkerDBEntry&& other) noexcept = default;

WorkerDBEntry::~WorkerDBEntry() = default;

const DDObjectRef& WorkerDBEntry::ObjectDefinition() const noexcept {
    return m_object ? m_object->Definition() : unsetDefinition();
}

// It is const and still returns a mutable T, because a const unique_ptr does not make its target
// const. The const accessors add the const back in their return type. The member name serves only
// the error text.
template <class T> T& WorkerDBEntry::typed(const char* member) const {
    if (!m_object)
        throw com::ComError(com::E_POINTER, std::string("WorkerDBEntry.") + member,
                            "the entry holds no object");
    // DDObject fits whatever is held, so no kind is compared; the compile-time branch also means
    // DDObject needs no kKind of its own.
    if constexpr (std::is_same_v<T, DDObject>) {
        return *m_object;
    } else {
        // Objects of a kind are all of that kind's class (only TypedDDObject makes objects).
        if (m_object->ObjectKind() != T::kKind)
            throw com::ComError(com::kTypeMismatch, std::string("WorkerDBEntry.") + member,
                                "'" + m_object->Definition().Name() + "' is a " +
                                    kindTraceName(m_object->ObjectKind()) + ", not a " +
                                    kindTraceName(T::kKind));
        // static_cast checks nothing at run time, so it depends on the kind comparison above.
        return static_cast<T&>(*m_object);
    }
}

DDVariable& WorkerDBEntry::MakeVariable() {
    return typed<DDVariable>("MakeVariable");
}

const DDVariable& WorkerDBEntry::MakeVariable() const {
    return typed<DDVariable>("MakeVariable");
}

DDCommand& WorkerDBEntry::MakeCommand() {
    return typed<DDCommand>("MakeCommand");
}

const DDCommand& WorkerDBEntry::MakeCommand() const {
    return typed<DDCommand>("MakeCommand");
}

DDMenu& WorkerDBEntry::MakeMenu() {
    return typed<DDMenu>("MakeMenu");
}

const DDMenu& WorkerDBEntry::MakeMenu() const {
    return typed<DDMenu>("MakeMenu");
}

DDEditDisplay& WorkerDBEntry::MakeEditDisplay() {
    return typed<DDEditDisplay>("MakeEditDisplay");
}

const DDEditDisplay& WorkerDBEntry::MakeEditDisplay() const {
    return typed<DDEditDisplay>("MakeEditDisplay");
}

DDMethod& WorkerDBEntry::MakeMethod() {
    return typed<DDMethod>("MakeMethod");
}

const DDMethod& WorkerDBEntry::MakeMethod() const {
    return typed<DDMethod>("MakeMethod");
}

DDRefreshRelation& WorkerDBEntry::MakeRefreshRelation() {
    return typed<DDRefreshRelation>("MakeRefreshRelation");
}

const DDRefreshRelation& WorkerDBEntry::MakeRefreshRelation() const {
    return typed<DDRefreshRelation>("MakeRefreshRelation");
}

DDUnitRelation& WorkerDBEntry::MakeUnitRelation() {
    return typed<DDUnitRelation>("MakeUnitRelation");
}

const DDUnitRelation& WorkerDBEntry::MakeUnitRelation() const {
    return typed<DDUnitRelation>("MakeUnitRelation");
}

DDWriteAsOne& WorkerDBEntry::MakeWriteAsOne() {
    return typed<DDWriteAsOne>("MakeWriteAsOne");
}

const DDWriteAsOne& WorkerDBEntry::MakeWriteAsOne() const {
    return typed<DDWriteAsOne>("MakeWriteAsOne");
}

DDArray& WorkerDBEntry::MakeArray() {
    return typed<DDArray>("MakeArray");
}

const DDArray& WorkerDBEntry::MakeArray() const {
    return typed<DDArray>("MakeArray");
}

DDCollection& WorkerDBEntry::MakeCollection() {
    return typed<DDCollection>("MakeCollection");
}

const DDCollection& WorkerDBEntry::MakeCollection() const {
    return typed<DDCollection>("MakeCollection");
}

DDObject& WorkerDBEntry::UntypedObject() {
    return typed<DDObject>("UntypedObject");
}

const DDObject& WorkerDBEntry::UntypedObject() const {
    return typed<DDObject>("UntypedObject");
}

// The clone exists before the old object is released, so passing this entry's own object works.
// References obtained earlier from the accessors dangle afterwards.
void WorkerDBEntry::SetObject(const DDObject& object) {
    m_object = object.clone();
}

bool WorkerDBEntry::Equals(const WorkerDBEntry& other) const {
    // Two empty entries are equal, an empty and a filled one are not; past this point both
    // pointers can be dereferenced.
    if (!m_object || !other.m_object)
        return !m_object && !other.m_object;
    return m_object->equals(*other.m_object);
}

void WorkerDBEntry::AppendTraceText(std::string& out, std::int32_t level) const {
    if (m_object)
        m_object->AppendTraceText(out, level);
    else
        out.append("<empty entry>");
}

} // namespace platform::hart
