/*
 * Builds the definitions of a DD in a DDContent through chained calls and then ties them together.
 * Each definition claims its name before it is stored, so a name can be defined only once.
 * Definitions may refer to objects that are defined later: such references are kept by name, and
 * finish looks up or checks their kinds, binds index variables to their arrays and fills in the
 * element items of commands. For this reason finish has to run after the last definition.
 * Conditions and computations are only stored here and run later with a ComputeScope. Content
 * errors are thrown as ComError.
 */
#include "devices/SamplePT7/DDBuilder.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/SampleContent.h"

#include "platform/com/ComError.h"

#include <unordered_map>
#include <utility>

namespace samplept7 {

using platform::com::ComError;
using platform::com::E_INVALIDARG;
using platform::com::Variant;
using platform::hart::DDArrayElement;
using platform::hart::DDBitEnumItem;
using platform::hart::DDBitEnumList;
using platform::hart::DDCollectionMember;
using platform::hart::DDCommand;
using platform::hart::DDDataItem;
using platform::hart::DDDataItemList;
using platform::hart::DDEditDisplayItem;
using platform::hart::DDEnumList;
using platform::hart::DDMenuItem;
using platform::hart::DDObjectCollection;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDResponseCode;
using platform::hart::DDStatusClassItem;
using platform::hart::DDStatusClassSet;
using platform::hart::DDTransaction;
using platform::hart::DDTransactionList;
using platform::hart::DDVariable;
using platform::hart::DDVariableClass;
using platform::hart::DDVariableTypeCode;

namespace {

constexpr const char* kSource = "SamplePT7.DDBuilder";

// Being noreturn, it lets kindOf and code end in a call to it without returning a value on that
// path.
[[noreturn]] void contentError(const std::string& text) {
    throw ComError(E_INVALIDARG, kSource, text);
}

/// The system adds these items to every DD; the sample DD refers to them without defining them.
const std::unordered_map<std::string, DDObjectKind>& hostItems() {
    static const std::unordered_map<std::string, DDObjectKind> items = {
        {"__TSY__HostLocale", DDObjectKind::Variable},
        {"__TSY__INVOKEFUNCTIONID", DDObjectKind::Variable},
        {"__TSY__status_display", DDObjectKind::Menu},
        {"__TSY__transmitter_status", DDObjectKind::Menu},
        {"__TSY__process_variables", DDObjectKind::Menu},
        {"__TSY__connection_menu", DDObjectKind::Menu},
        {"__TSY__METHOD_REFRESH_DATASET", DDObjectKind::Method},
        {"reset_configuration_change_flag", DDObjectKind::Command},
    };
    return items;
}

// The DD's own definitions are searched first, so one that shares its name with a host item
// decides the kind. A name found in neither place throws; user serves only to say in the error
// text who refers to it.
DDObjectKind kindOf(const DDContent& content, const std::string& name, const std::string& user) {
    if (const auto kind = content.kindOf(name))
        return *kind;
    const auto host = hostItems().find(name);
    if (host != hostItems().end())
        return host->second;
    contentError(user + " names '" + name + "', which the DD does not define");
}

// Names share one space across all kinds: a menu cannot take the name of a variable, for example.
// Callers claim before they build the object, so a duplicate throws before anything is added to
// the content.
void claim(DDContent& content, const std::string& name, DDObjectKind kind) {
    if (!content.claimName(name, kind))
        contentError("the DD defines '" + name + "' twice");
}

// The names are taken as methods without a lookup, since the methods may be defined later. finish
// checks the lists through requireAll.
DDObjectCollection methodList(const std::vector<std::string>& names) {
    DDObjectCollection list;
    for (const auto& name : names)
        list.Add(DDObjectRef(name, DDObjectKind::Method));
    return list;
}

void requireKind(const DDContent& content, const DDObjectRef& ref, DDObjectKind kind,
                 const std::string& user) {
    if (kindOf(content, ref.Name(), user) != kind)
        contentError(user + " names '" + ref.Name() + "' as the wrong kind of object");
}

// Compares each reference with the kind it already carries, which is the kind the builder assumed
// when it made the reference. A variable named in a list of pre-edit actions fails here, because
// methodList marked it as a method.
void requireAll(const DDContent& content, const platform::hart::RefList& refs,
                const std::string& user) {
    for (const auto& ref : refs)
        requireKind(content, ref, ref.Kind(), user);
}

} // namespace

// The second part of an ItemSpec is the element path. It stays empty for items whose reference is
// complete from the start, and CommandBuilder::items records only items that have one for finish
// to resolve.
ItemSpec var(std::string name, std::int32_t mask) {
    DDDataItem item(DDObjectRef(std::move(name), DDObjectKind::Variable));
    item.SetMask(mask);
    return {std::move(item), std::nullopt};
}

ItemSpec info(std::string name) {
    auto made = var(std::move(name));
    made.item.SetInfo(true);
    return made;
}

ItemSpec index(std::string name, bool alsoInfo) {
    auto made = var(std::move(name));
    made.item.SetIndex(true);
    made.item.SetInfo(alsoInfo);
    return made;
}

ItemSpec constant(Variant value) {
    return {DDDataItem(std::move(value)), std::nullopt};
}

ItemSpec element(std::string array, std::string indexVariable, std::vector<std::string> members) {
    // The reference is filled in when the DD is finished, from the index variable's default.
    return {DDDataItem(DDObjectRef({}, DDObjectKind::Variable)),
            ElementPath{std::move(array), std::move(indexVariable), std::move(members)}};
}

// ---- variables

VariableBuilder& VariableBuilder::label(std::string text) {
    object().SetLabel(std::move(text));
    return *this;
}

VariableBuilder& VariableBuilder::help(std::string text) {
    object().SetHelp(std::move(text));
    return *this;
}

VariableBuilder& VariableBuilder::dynamic() {
    object().SetClass(DDVariableClass::Dynamic);
    return *this;
}

VariableBuilder& VariableBuilder::local() {
    object().SetClass(DDVariableClass::Local);
    return *this;
}

VariableBuilder& VariableBuilder::readOnly() {
    object().SetHandling(/*read=*/true, /*write=*/false);
    return *this;
}

VariableBuilder& VariableBuilder::writeOnly() {
    object().SetHandling(/*read=*/false, /*write=*/true);
    return *this;
}

VariableBuilder& VariableBuilder::constantUnit(std::string text) {
    object().SetConstantUnit(text);
    // Has to stay the last use of text, because it moves the string away.
    object().SetUnitText(std::move(text));
    return *this;
}

VariableBuilder& VariableBuilder::unitVariable(std::string name) {
    object().SetUnitVariable(DDObjectRef(std::move(name), DDObjectKind::Variable));
    return *this;
}

VariableBuilder& VariableBuilder::range(Variant min, Variant max) {
    type().AddRange(std::move(min), std::move(max));
    return *this;
}

VariableBuilder& VariableBuilder::format(std::string printfFormat) {
    type().SetDisplayFormat(std::move(printfFormat));
    return *this;
}

VariableBuilder& VariableBuilder::enumeration(std::vector<EnumEntry> entries) {
    DDEnumList list;
    for (auto& entry : entries)
        list.Add(entry.value, std::move(entry.description), std::move(entry.help));
    // The bound is taken from the list before the next line moves the list into the type; in the
    // other order it would be read from a moved-from list.
    type().SetEnumBound(list.LargestValue());
    type().SetEnumList(std::move(list));
    return *this;
}

VariableBuilder& VariableBuilder::bits(std::vector<BitEntry> entries) {
    DDBitEnumList list;
    for (auto& entry : entries) {
        DDBitEnumItem item(entry.mask, std::move(entry.description));
        // Without classes the bit gets no status class set, and its extraEntries are not looked
        // at. With classes, each extra entry becomes an item of the set under the same mask as the
        // bit itself, so it stays tied to that bit.
        if (entry.classes) {
            DDStatusClassSet set;
            for (const auto cls : *entry.classes)
                set.SetClass(cls);
            for (auto& extra : entry.extraEntries)
                set.Items().Add(DDStatusClassItem(entry.mask, std::move(extra)));
            item.SetStatusClasses(std::move(set));
        }
        list.Add(std::move(item));
    }
    type().SetBitEnumList(std::move(list));
    return *this;
}

VariableBuilder& VariableBuilder::defaultValue(Variant value) {
    object().SetDefaultValue(std::move(value));
    return *this;
}

VariableBuilder& VariableBuilder::scaling(double factor) {
    type().SetScalingFactor(Variant(factor));
    return *this;
}

VariableBuilder& VariableBuilder::timeScale(std::int32_t scale) {
    type().SetTimeScale(scale);
    return *this;
}

VariableBuilder& VariableBuilder::timeFormat(std::string format) {
    type().SetTimeFormat(std::move(format));
    return *this;
}

VariableBuilder& VariableBuilder::indexes(std::string array) {
    // The array may not be defined yet, so only the pair of names is noted. finish looks the array
    // up and binds it to the variable's type.
    m_content.pendingIndexArrays.emplace_back(object().Definition().Name(), std::move(array));
    return *this;
}

// Puts the condition in front of what has been set up so far: validity is set first, and the
// earlier computations then run and can still change it. The earlier function is moved into the
// new one, so it is kept although compute is overwritten.
VariableBuilder& VariableBuilder::validWhen(std::function<bool(ComputeScope&)> condition) {
    auto previous = std::move(m_def.compute);
    m_def.compute = [condition = std::move(condition),
                     previous = std::move(previous)](ComputeScope& scope, DDVariable& variable) {
        variable.SetValid(condition(scope));
        if (previous)
            previous(scope, variable);
    };
    return *this;
}

// Appends fn, so it sees what the earlier computations did to the variable. For compute(A),
// validWhen(C), compute(B), the first call leaves A, the second makes it C then A, and the third
// makes it C, A, B.
VariableBuilder& VariableBuilder::compute(ComputeFn<DDVariable> fn) {
    auto previous = std::move(m_def.compute);
    m_def.compute = [fn = std::move(fn), previous = std::move(previous)](ComputeScope& scope,
                                                                         DDVariable& variable) {
        if (previous)
            previous(scope, variable);
        fn(scope, variable);
    };
    return *this;
}

// Like the other five action setters, this replaces the whole list, so a second call drops the
// methods named by the first. The order of the names is kept.
VariableBuilder& VariableBuilder::preReadActions(std::vector<std::string> methods) {
    object().PreReadActions() = methodList(methods);
    return *this;
}

VariableBuilder& VariableBuilder::postReadActions(std::vector<std::string> methods) {
    object().PostReadActions() = methodList(methods);
    return *this;
}

VariableBuilder& VariableBuilder::preWriteActions(std::vector<std::string> methods) {
    object().PreWriteActions() = methodList(methods);
    return *this;
}

VariableBuilder& VariableBuilder::postWriteActions(std::vector<std::string> methods) {
    object().PostWriteActions() = methodList(methods);
    return *this;
}

VariableBuilder& VariableBuilder::preEditActions(std::vector<std::string> methods) {
    object().PreEditActions() = methodList(methods);
    return *this;
}

VariableBuilder& VariableBuilder::postEditActions(std::vector<std::string> methods) {
    object().PostEditActions() = methodList(methods);
    return *this;
}

// ---- commands

CommandBuilder& CommandBuilder::label(std::string text) {
    m_def.object.SetLabel(std::move(text));
    return *this;
}

CommandBuilder& CommandBuilder::help(std::string text) {
    m_def.object.SetHelp(std::move(text));
    return *this;
}

DDDataItemList CommandBuilder::items(std::int16_t transaction, bool reply,
                                     std::vector<ItemSpec> specs) {
    DDDataItemList list;
    // Each reply starts with these two items, so callers leave them out of their specs; the first
    // spec of a reply becomes the third item. The DD must define both names as variables, or
    // finish throws for the first command that has a transaction.
    if (reply) {
        list.Add(var("response_code").item);
        list.Add(var("device_status").item);
    }
    // Creates the entry even if no spec has an element path, so finish also finds an empty list
    // for such a command. Entries add up over all transactions of the command, which is why each
    // one records its transaction number and whether it belongs to the reply.
    auto& elements = m_content.elementItems[m_def.object.Definition().Name()];
    for (auto& made : specs) {
        // The position comes from the list rather than from a count of the specs, because a reply
        // already holds the two leading items. finish uses it to find the placeholder again.
        const auto position = list.Add(std::move(made.item));
        if (made.element)
            elements.push_back({transaction, reply, position, std::move(*made.element)});
    }
    return list;
}

// The number is both the transaction's own number and the key under which its element items are
// recorded, so finish can find the transaction by it.
CommandBuilder& CommandBuilder::transaction(std::int16_t number, std::vector<ItemSpec> request,
                                            std::vector<ItemSpec> reply,
                                            std::vector<DDResponseCode> codes) {
    DDTransaction transaction(number);
    transaction.SetRequestItems(items(number, /*reply=*/false, std::move(request)));
    transaction.SetReplyItems(items(number, /*reply=*/true, std::move(reply)));
    for (auto& entry : codes)
        transaction.ResponseCodes().Add(std::move(entry));
    m_def.object.Transactions().Add(std::move(transaction));
    return *this;
}

// These codes belong to the command as a whole; those passed to transaction belong to that
// transaction alone.
CommandBuilder& CommandBuilder::codes(std::vector<DDResponseCode> codes) {
    for (auto& entry : codes)
        m_def.object.ResponseCodes().Add(std::move(entry));
    return *this;
}

// ---- menus

MenuBuilder& MenuBuilder::help(std::string text) {
    m_def.object.SetHelp(std::move(text));
    return *this;
}

MenuBuilder& MenuBuilder::items(std::vector<ItemName> items) {
    for (auto& item : items) {
        // The kind is looked up when the DD is finished; until then the reference stays unset.
        DDMenuItem menuItem(DDObjectRef(std::move(item.name), DDObjectKind::Unset));
        menuItem.SetQualifier(platform::hart::kMenuItemReadOnly, item.readOnly);
        m_def.object.Items().Add(std::move(menuItem));
    }
    return *this;
}

MenuBuilder& MenuBuilder::review() {
    m_def.object.SetReview(true);
    return *this;
}

// Unlike the variable's validWhen, this does not chain: a second call replaces the first
// condition.
MenuBuilder& MenuBuilder::validWhen(std::function<bool(ComputeScope&)> condition) {
    m_def.compute = [condition = std::move(condition)](ComputeScope& scope,
                                                       platform::hart::DDMenu& menu) {
        menu.SetValid(condition(scope));
    };
    return *this;
}

// ---- the DD

VariableBuilder DDBuilder::variable(std::string name, DDVariableTypeCode code, std::int32_t size) {
    // The name is claimed while it is still whole; the next line moves it into the reference. The
    // other definitions keep the same order.
    claim(m_content, name, DDObjectKind::Variable);
    DDVariable variable(DDObjectRef(std::move(name), DDObjectKind::Variable));
    variable.TypeInfo().SetTypeCode(code);
    variable.TypeInfo().SetSize(size);
    variable.TypeInfo().SetAvailable(true);
    // The builder gets the definition that add returns, not the local object, so chained calls
    // change what is stored in the content.
    return VariableBuilder(m_content.variables.add(std::move(variable)), m_content);
}

CommandBuilder DDBuilder::command(std::int16_t number, std::string name, std::int32_t operation) {
    claim(m_content, name, DDObjectKind::Command);
    DDCommand command(DDObjectRef(std::move(name), DDObjectKind::Command));
    command.SetNumber(number);
    command.SetOperation(operation);
    return CommandBuilder(m_content.commands.add(std::move(command)), m_content);
}

bool DDBuilder::hasFlag(std::string_view flag) const {
    return hasVariantFlag(m_variant, flag);
}

MenuBuilder DDBuilder::menu(std::string name, std::string label) {
    claim(m_content, name, DDObjectKind::Menu);
    platform::hart::DDMenu menu(DDObjectRef(std::move(name), DDObjectKind::Menu));
    menu.SetLabel(std::move(label));
    return MenuBuilder(m_content.menus.add(std::move(menu)));
}

// Display and edit items can be objects of different kinds, so their references stay unset until
// finish looks the names up. The edit actions are marked as methods at once and only checked
// later.
void DDBuilder::editDisplay(std::string name, std::string label, std::vector<ItemName> displayItems,
                            std::vector<ItemName> editItems, std::vector<std::string> preEdit,
                            std::vector<std::string> postEdit) {
    claim(m_content, name, DDObjectKind::EditDisplay);
    platform::hart::DDEditDisplay display(DDObjectRef(std::move(name), DDObjectKind::EditDisplay));
    display.SetLabel(std::move(label));
    for (auto& item : displayItems)
        display.DisplayItems().Add(DDEditDisplayItem(DDObjectRef(item.name, DDObjectKind::Unset)));
    for (auto& item : editItems)
        display.EditItems().Add(DDEditDisplayItem(DDObjectRef(item.name, DDObjectKind::Unset)));
    display.PreEditActions() = methodList(preEdit);
    display.PostEditActions() = methodList(postEdit);
    m_content.editDisplays.add(std::move(display));
}

void DDBuilder::method(std::string name, std::string label, MethodBody body,
                       std::function<bool(ComputeScope&)> validity, std::string help) {
    claim(m_content, name, DDObjectKind::Method);
    // The name is copied here, not moved, because the last line still needs it as the key of the
    // body.
    platform::hart::DDMethod method(DDObjectRef(name, DDObjectKind::Method));
    method.SetLabel(std::move(label));
    method.SetHelp(std::move(help));
    auto& def = m_content.methods.add(std::move(method));
    // Without a validity function no computation is stored, so nothing sets the method's validity
    // later on.
    if (validity)
        def.compute = [validity = std::move(validity)](ComputeScope& scope,
                                                       platform::hart::DDMethod& method) {
            method.SetValid(validity(scope));
        };
    m_content.bodies.emplace(std::move(name), std::move(body));
}

void DDBuilder::refreshRelation(std::string name, std::vector<std::string> watched,
                                std::vector<std::string> updated,
                                ComputeFn<platform::hart::DDRefreshRelation> specifier) {
    claim(m_content, name, DDObjectKind::RefreshRelation);
    platform::hart::DDRefreshRelation relation(
        DDObjectRef(std::move(name), DDObjectKind::RefreshRelation));
    // Relations mark their items as variables straight away instead of leaving the kind unset.
    // finish therefore looks nothing up for them but throws if one of the names turns out to be
    // another kind of object.
    for (auto& item : watched)
        relation.WatchedItems().Add(DDObjectRef(std::move(item), DDObjectKind::Variable));
    for (auto& item : updated)
        relation.UpdatedItems().Add(DDObjectRef(std::move(item), DDObjectKind::Variable));
    m_content.refreshRelations.add(std::move(relation)).compute = std::move(specifier);
}

void DDBuilder::unitRelation(std::string name, std::string unitVariable,
                             std::vector<std::string> dependents,
                             ComputeFn<platform::hart::DDUnitRelation> specifier) {
    claim(m_content, name, DDObjectKind::UnitRelation);
    platform::hart::DDUnitRelation relation(
        DDObjectRef(std::move(name), DDObjectKind::UnitRelation));
    relation.SetUnitVariable(DDObjectRef(std::move(unitVariable), DDObjectKind::Variable));
    for (auto& item : dependents)
        relation.DependentItems().Add(DDObjectRef(std::move(item), DDObjectKind::Variable));
    m_content.unitRelations.add(std::move(relation)).compute = std::move(specifier);
}

void DDBuilder::writeAsOne(std::string name, std::string label, std::vector<std::string> members) {
    claim(m_content, name, DDObjectKind::WriteAsOne);
    platform::hart::DDWriteAsOne relation(DDObjectRef(std::move(name), DDObjectKind::WriteAsOne));
    relation.SetLabel(std::move(label));
    for (auto& member : members)
        relation.Items().Add(platform::hart::DDWriteAsOneItem(
            DDObjectRef(std::move(member), DDObjectKind::Variable)));
    m_content.writeAsOnes.add(std::move(relation));
}

// An element is selected by its own index, not by its place in the vector. An element may be a
// variable, a collection or another object, so its kind is left for finish to look up.
void DDBuilder::array(std::string name, std::string label, std::vector<Element> elements) {
    claim(m_content, name, DDObjectKind::Array);
    platform::hart::DDArray array(DDObjectRef(std::move(name), DDObjectKind::Array));
    array.SetLabel(std::move(label));
    for (auto& element : elements)
        array.Elements().Add(
            DDArrayElement(element.index, DDObjectRef(std::move(element.name), DDObjectKind::Unset),
                           std::move(element.description)));
    m_content.arrays.add(std::move(array));
}

// The first string of each pair is the member name that an ElementPath uses, the second the name
// of the object it stands for. With the pair UNIT and pv_unit, a path with the member UNIT leads
// to pv_unit.
void DDBuilder::collection(std::string name, std::string label,
                           std::vector<std::pair<std::string, std::string>> members) {
    claim(m_content, name, DDObjectKind::Collection);
    platform::hart::DDCollection collection(DDObjectRef(std::move(name), DDObjectKind::Collection));
    collection.SetLabel(std::move(label));
    for (auto& [member, object] : members)
        collection.Members().Add(DDCollectionMember(
            std::move(member), DDObjectRef(std::move(object), DDObjectKind::Unset)));
    m_content.collections.add(std::move(collection));
}

// Runs once all definitions are in, since it needs every name to be known. It first sets the unset
// kinds, then checks the references whose kind was assumed, then binds the index variables, and
// handles the commands last because they build on arrays and collections. The first name that
// fails throws and leaves the content partly finished.
void DDBuilder::finish() {
    auto& c = m_content;
    const auto resolveKind = [&c](DDObjectRef& ref, const std::string& user) {
        ref.SetKind(kindOf(c, ref.Name(), user));
    };
    for (auto& def : c.menus)
        for (auto& item : def.object.Items())
            resolveKind(item.Reference(), "menu " + def.object.Definition().Name());
    for (auto& def : c.editDisplays) {
        const auto user = "edit display " + def.object.Definition().Name();
        for (auto* items : {&def.object.DisplayItems(), &def.object.EditItems()})
            for (auto& item : *items) {
                // The kind is set on a copy, so it takes effect only when SetReference puts the
                // copy back.
                auto ref = item.Reference();
                resolveKind(ref, user);
                item.SetReference(std::move(ref));
            }
        requireAll(c, def.object.PreEditActions(), user);
        requireAll(c, def.object.PostEditActions(), user);
    }
    // Arrays and collections must get their kinds before the commands are handled:
    // resolveWithDefaults copies references out of them into the command items. Done later, those
    // items would keep an unset kind, and the final check would not notice, because requireKind
    // goes by the name and not by the kind stored in the reference.
    for (auto& def : c.arrays)
        for (auto& element : def.object.Elements()) {
            auto ref = element.Reference();
            resolveKind(ref, "array " + def.object.Definition().Name());
            element.SetReference(std::move(ref));
        }
    for (auto& def : c.collections)
        for (auto& member : def.object.Members()) {
            auto ref = member.Reference();
            resolveKind(ref, "collection " + def.object.Definition().Name());
            member.SetReference(std::move(ref));
        }
    for (const auto& def : c.refreshRelations) {
        requireAll(c, def.object.WatchedItems(), def.object.Definition().Name());
        requireAll(c, def.object.UpdatedItems(), def.object.Definition().Name());
    }
    for (const auto& def : c.unitRelations) {
        requireKind(c, def.object.UnitVariable(), DDObjectKind::Variable,
                    def.object.Definition().Name());
        requireAll(c, def.object.DependentItems(), def.object.Definition().Name());
    }
    for (const auto& def : c.writeAsOnes)
        for (const auto& item : def.object.Items())
            requireKind(c, item.Reference(), DDObjectKind::Variable,
                        def.object.Definition().Name());
    for (const auto& def : c.variables) {
        const auto& v = def.object;
        const auto user = "variable " + v.Definition().Name();
        // The unit variable is optional; a variable with a constant unit or no unit has nothing to
        // check here.
        if (v.UnitVariable())
            requireKind(c, *v.UnitVariable(), DDObjectKind::Variable, user);
        for (const auto* actions :
             {&v.PreReadActions(), &v.PostReadActions(), &v.PreWriteActions(),
              &v.PostWriteActions(), &v.PreEditActions(), &v.PostEditActions()})
            requireAll(c, *actions, user);
    }
    // Comes after the arrays' element kinds have been set, so the array handed to SetIndexArray
    // already has complete references.
    for (const auto& [variable, array] : c.pendingIndexArrays) {
        const auto* arrayDef = c.arrays.find(array);
        if (!arrayDef)
            contentError("index variable " + variable + " indexes the unknown array " + array);
        // The variable is used without a test because its name was noted by a VariableBuilder,
        // which exists only for a variable already added. The array's name came from the caller
        // and is therefore tested above.
        c.variables.find(variable)->object.TypeInfo().SetIndexArray(arrayDef->object);
    }
    // The pairs are used up, so they are not bound again if finish runs another time.
    c.pendingIndexArrays.clear();
    for (auto& def : c.commands) {
        auto& command = def.object;
        const auto& name = command.Definition().Name();
        const auto elements = c.elementItems.find(name);
        if (elements != c.elementItems.end()) {
            for (const auto& element : elements->second) {
                // Picks the object by the index variable's default. With a default of 2 and the
                // member UNIT, the array's element with index 2 is taken, its reference names a
                // collection, and the object behind that collection's member UNIT becomes the
                // item. A default without a matching element, or a missing member, throws.
                const auto ref = resolveWithDefaults(c, element.path);
                if (!ref)
                    contentError("command " + name + " has an element item that selects nothing");
                // The result is used without a test: the number was recorded by
                // CommandBuilder::transaction, which then added a transaction with that number to
                // this command.
                auto* transaction = command.Transactions().ItemByNumber(element.transaction);
                auto& items =
                    element.reply ? transaction->ReplyItems() : transaction->RequestItems();
                items.Item(element.position).SetReference(*ref);
            }
            // Changed in place above; a copy is transactions that the copies of the command,
            // one for each component set, can share again.
            command.SetTransactions(DDTransactionList(std::as_const(command).Transactions()));
        }
        // Covers all items, including the element items just filled in, so a path must end at a
        // variable and not at a collection. Items without a reference, such as constants, are
        // skipped. This pass only reads, and std::as_const selects the const access to the
        // transactions.
        for (const auto& transaction : std::as_const(command).Transactions())
            for (const auto* items : {&transaction.RequestItems(), &transaction.ReplyItems()})
                for (const auto& item : *items)
                    if (item.Reference())
                        requireKind(c, *item.Reference(), DDObjectKind::Variable,
                                    "command " + name);
    }
}

// ---- response codes

DDResponseCode code(std::int16_t value, std::int32_t type, std::string description,
                    std::string help) {
    return DDResponseCode(value, type, std::move(description), std::move(help));
}

// Gives the standard texts for the values listed here; a value outside the list throws, so a
// command with its own code has to use the overload that takes the type and the text. A text
// starts with the English wording, followed by pairs of language tag and translation, all
// separated by vertical bars.
DDResponseCode code(std::int16_t value) {
    switch (value) {
    case 0:
        return code(0, 0, "No command-specific errors|de|Keine befehlsspezifischen Fehler");
    case 2:
        return code(2, 3, "Invalid selection|de|Ungültige Auswahl|fr|Sélection invalide",
                    "The selected code is not supported|de|Der gewählte Code wird nicht "
                    "unterstützt");
    case 3:
        return code(3, 3,
                    "Passed parameter too large|de|Parameter zu groß|fr|Paramètre trop grand");
    case 4:
        return code(4, 3,
                    "Passed parameter too small|de|Parameter zu klein|fr|Paramètre trop petit");
    case 5:
        return code(5, 6, "Too few data bytes received|de|Zu wenige Datenbytes empfangen");
    case 6:
        return code(6, 6, "Device-specific command error|de|Gerätespezifischer Befehlsfehler");
    case 7:
        return code(7, 4, "In write protect mode|de|Im Schreibschutzmodus|fr|Protégé en écriture",
                    "Remove the write-protection jumper|de|Schreibschutzbrücke entfernen");
    case 16:
        return code(16, 4, "Access restricted|de|Zugriff eingeschränkt|fr|Accès restreint");
    case 29:
        return code(29, 3, "Invalid span|de|Ungültige Messspanne|fr|Étendue invalide");
    case 32:
        return code(32, 6, "Busy|de|Beschäftigt|fr|Occupé",
                    "The device is executing a function that cannot be interrupted|de|Das Gerät "
                    "führt eine nicht unterbrechbare Funktion aus");
    default:
        contentError("response code " + std::to_string(value) + " has no usual meaning");
    }
}

// Code 0 is put in front by itself, so callers list only the others: the values 2 and 5 give the
// codes 0, 2 and 5. Passing 0 as well would add it twice, and a value unknown to code throws.
std::vector<DDResponseCode> usualCodes(std::vector<std::int16_t> values) {
    std::vector<DDResponseCode> codes{code(0)};
    for (const auto value : values)
        codes.push_back(code(value));
    return codes;
}

} // namespace samplept7
