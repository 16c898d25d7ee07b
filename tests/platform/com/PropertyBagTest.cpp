/*
 * Checks a bag of named values that can be saved as text, as a block of contents and as a file.
 * Plain values go through all three forms and must come back with the same type and bits. Objects
 * save themselves into the bag when written and are made again from their ProgID when read, so
 * those tests need the fixture that registers the classes. The rest feeds in damaged, truncated or
 * very deeply nested input and checks that the error is a ComError whose description points to the
 * cause.
 */
#include "platform/com/PropertyBag.h"

#include "platform/com/Persistable.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace platform::com;

namespace {

// Derives from IUnknown alone and has no methods to save or load properties, so the bag must
// refuse to store it.
struct Thing : IUnknown {};

// A persistable item with a value and, optionally, an item inside it.
struct Item : Persistable {
    static constexpr const char* kProgId = "PropertyBagTest.Item";
    std::string name;
    Variant value;
    std::shared_ptr<Item> inner;
    bool failLoad = false;

    std::string PersistProgID() const override { return kProgId; }
    void Class_WriteProperties(PropertyBag& bag) override {
        bag.Write("NAME", name);
        bag.Write("DATA", value);
        // A leaf writes no INNER entry at all, which keeps its text short and makes the reader
        // fall back on its default.
        if (inner)
            bag.Write("INNER", inner);
    }
    void Class_ReadProperties(const PropertyBag& bag) override {
        name = bag.Read("NAME", "").toString();
        // Lets a test make loading fail from stored text alone.
        if (name == "refuse me")
            throw ComError(E_FAIL, "Item", "cannot take this name");
        value = bag.Read("DATA");
        // The default is Nothing rather than a missing value, so toObject gives a null pointer
        // when no INNER was saved, and the cast of a null pointer is null again.
        const Variant held = bag.Read("INNER", Variant(nullptr));
        inner = std::dynamic_pointer_cast<Item>(held.toObject());
    }
};

std::shared_ptr<Item> item(std::string name, Variant value, std::shared_ptr<Item> inner = nullptr) {
    auto made = std::make_shared<Item>();
    made->name = std::move(name);
    made->value = std::move(value);
    made->inner = std::move(inner);
    return made;
}

// An object that saves itself into itself.
struct Mirror : Persistable, std::enable_shared_from_this<Mirror> {
    std::string PersistProgID() const override { return "PropertyBagTest.Mirror"; }
    // Saving this object asks the bag to save the same object again, which would go on without end
    // if the bag followed it. shared_from_this needs a shared_ptr owner, so a Mirror has to be
    // made with make_shared.
    void Class_WriteProperties(PropertyBag& bag) override { bag.Write("SELF", shared_from_this()); }
    void Class_ReadProperties(const PropertyBag&) override {}
};

// Registers both classes before the test body runs, so that Read can turn a stored ProgID into an
// object. Thing is registered as well, so that reading it fails because it cannot load itself and
// not because its class is unknown.
class PropertyBagObjects : public ::testing::Test {
protected:
    testsupport::ScopedClassRegistration itemClass{
        Item::kProgId, [] { return ObjectPtr(std::make_shared<Item>()); }};
    testsupport::ScopedClassRegistration thingClass{
        "PropertyBagTest.Thing", [] { return ObjectPtr(std::make_shared<Thing>()); }};
};

// Every kind of value the system keeps in a bag, with the awkward corners of each.
std::vector<std::pair<std::string, Variant>> everyKind() {
    // The values sit at the ends of their ranges or need exact text. For example, 0.1 + 0.2 is
    // 0.30000000000000004 and would come back as 0.3 from 15 digits. The text with a leading NUL
    // is built with an explicit length of 6, since a plain literal would end at the NUL. Some
    // arrays have a lower bound other than 0, and two of the names are awkward themselves: one is
    // empty, one holds quotes and a line break.
    return {
        {"empty", Variant()},
        {"null", Variant::null()},
        {"i2", short(-32768)},
        {"i4", std::numeric_limits<int>::min()},
        {"r4", 0.1f},
        {"r4 nan", std::bit_cast<float>(0x7FA00000u)},
        {"r8", 0.1 + 0.2},
        {"r8 tiny", std::numeric_limits<double>::denorm_min()},
        {"r8 big", -std::numeric_limits<double>::max()},
        {"r8 -0", -0.0},
        {"r8 inf", -std::numeric_limits<double>::infinity()},
        {"cy", Variant::currencyScaled(std::numeric_limits<std::int64_t>::min())},
        {"cy small", Variant::currency(-0.0001)},
        {"date", Variant::date(45292.123456789)},
        {"text", "line 1\nline 2\r\n\t\"quoted\" \\ back"},
        {"nul markers", std::string("\0Empty", 6)},
        {"utf8", "Druck † Größe 圧力 😀"},
        {"bad utf8", std::string("\xC3(\xFF\xED\xA0\x80")},
        {"bool", true},
        {"false", false},
        {"decimal", Variant::decimal(1234.5678)},
        {"ui1", static_cast<unsigned char>(255)},
        {"i1", static_cast<signed char>(-128)},
        {"ui2", static_cast<unsigned short>(65535)},
        {"ui4", 4294967295u},
        {"i8", std::numeric_limits<long long>::min()},
        {"ui8", std::numeric_limits<unsigned long long>::max()},
        {"missing", Variant::missing()},
        {"bytes", Variant::bytes({0, 1, 0x7F, 0x80, 0xFF}, 0)},
        {"no bytes", Variant::bytes({}, 1)},
        {"i2 array", Variant::array(VT_I2, {1, -2, 3}, -1)},
        {"text array", Variant::array(VT_BSTR, {"a, b", "]", ""})},
        {"r8 array", Variant::array(VT_R8, {1e300, 1.0 / 3})},
        {"mixed",
         Variant::array(VT_VARIANT, {Variant(short(1)), "x", Variant::null(), Variant(),
                                     Variant::bytes({9}, 2), Variant::array(VT_VARIANT, {2.5})})},
        {"", "an empty name is a name too"},
        {"name \"with\" \n odd † chars", 1},
    };
}

// Compares the type first and then the value. Floating values need their bits compared, because a
// NaN differs from itself and -0.0 equals 0.0 as numbers.
void expectSameValue(const Variant& actual, const Variant& expected) {
    EXPECT_EQ(actual.vt(), expected.vt());
    if (expected.vt() == VT_R4 && std::isnan(expected.toFloat())) {
        // The one R4 NaN in everyKind has this pattern, with the quiet bit clear. A copy that
        // passes through double arithmetic may come back as 0x7FE00000, which this check would
        // show.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.toFloat()), 0x7FA00000u);
        return;
    }
    if (expected.vt() == VT_R8) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.toDouble()),
                  std::bit_cast<std::uint64_t>(expected.toDouble()));
        return;
    }
    EXPECT_TRUE(actual == expected);
}

// Gives the number of the ComError that the step raises, or 0 when it raises none, and copies the
// description if the caller asks for it. Other exceptions are not caught here, so they fail the
// test.
HRESULT errorOf(const std::function<void()>& step, std::string* description = nullptr) {
    try {
        step();
    } catch (const ComError& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

} // namespace

TEST(PropertyBag, ReadAnswersTheDefaultForMissingNames) {
    PropertyBag bag;
    EXPECT_TRUE(bag.Read("x").isMissing());
    EXPECT_EQ(bag.Read("x", 7), Variant(7));
    bag.Write("x", short(1));
    bag.Write("x", "replaced");
    EXPECT_EQ(bag.Read("x"), Variant("replaced"));
    EXPECT_TRUE(bag.Read("X").isMissing()); // names are exact
    // The second Write replaced the first although the type changed from I2 to BSTR, so one entry
    // is left.
    EXPECT_EQ(bag.count(), 1u);
}

TEST(PropertyBag, EveryKindRoundTripsThroughTextContentsAndFile) {
    PropertyBag bag;
    for (const auto& [name, value] : everyKind())
        bag.Write(name, value);

    const PropertyBag fromText = PropertyBag::fromText(bag.toText());
    PropertyBag fromContentsBag;
    fromContentsBag.setContents(bag.contents());
    // The braced list in the loop below needs pointers of one type. The address of the non-const
    // bag would be a PropertyBag*, and the list's type could not be deduced.
    const PropertyBag& fromContents = fromContentsBag;
    const auto path = testsupport::makeTempDir("bag") / "instance.bag";
    bag.saveToFile(path);
    const PropertyBag fromFile = PropertyBag::loadFromFile(path);

    for (const PropertyBag* copy : {&fromText, &fromContents, &fromFile}) {
        // The loop below looks up the expected names and would not notice an extra one, so the
        // names are compared as a whole first.
        EXPECT_EQ(copy->names(), bag.names());
        for (const auto& [name, value] : everyKind()) {
            SCOPED_TRACE(name);
            expectSameValue(copy->Read(name), value);
        }
    }
    EXPECT_EQ(fromFile.toText(), bag.toText()); // stable: a second save writes the same text
}

TEST(PropertyBag, TextFormIsReadable) {
    PropertyBag bag;
    bag.Write("DDCLASS", "HART.Pressure");
    bag.Write("COUNT", 3);
    bag.Write("Value", 1.5);
    bag.Write("Amount", Variant::currency(12.25));
    bag.Write("IDS", Variant::array(VT_I2, {4, 5}, 1));
    bag.Write("LastData", Variant::bytes({0x00, 0xFF, 0x7A}));
    bag.Write("Flag", true);
    bag.Write("Gone", Variant::missing());
    // Entries appear in the order they were written, not sorted. An array gives its element type
    // and lower bound before the elements, so "I2 1 [4, 5]" holds 4 at index 1 and 5 at index 2.
    // Bytes give the lower bound, here 0, and then the digits without separators. A missing value
    // is kept as its error code, so it can be told from a name that is not in the bag.
    EXPECT_EQ(bag.toText(), "PropertyBag 1\n"
                            "\"DDCLASS\" = BSTR \"HART.Pressure\"\n"
                            "\"COUNT\" = I4 3\n"
                            "\"Value\" = R8 1.5\n"
                            "\"Amount\" = CY 12.25\n"
                            "\"IDS\" = Array I2 1 [4, 5]\n"
                            "\"LastData\" = Bytes 0 00FF7A\n"
                            "\"Flag\" = Bool True\n"
                            "\"Gone\" = Error 0x80020004\n");
}

TEST(PropertyBag, ToleratesCommentsBlankLinesCarriageReturnsAndByteOrderMark) {
    // The comment stands before the header, so the header need not be the first line of the text.
    // The blanks around the name, the type and the value are extra too, and the line ends are
    // mixed: the last one has no carriage return.
    const PropertyBag bag = PropertyBag::fromText("\xEF\xBB\xBF# saved by the frame\r\n"
                                                  "PropertyBag 1\r\n"
                                                  "\r\n"
                                                  "  \"a\"   =   I2   -5  \r\n"
                                                  "# end\n");
    EXPECT_EQ(bag.Read("a"), Variant(short(-5)));
}

TEST_F(PropertyBagObjects, NestedObjectsKeepTheirClassAndPropertiesThroughTheTextForm) {
    PropertyBag bag;
    bag.Write("COUNT", 2);
    // The length 3 keeps the NUL and the "b" behind it, which a plain literal would lose. The text
    // form writes the NUL as an escape.
    bag.Write("FDTDATA1", item("outer", std::string("a\0b", 3), item("inner", short(7))));
    bag.Write("NONE", Variant(nullptr));
    // The properties of an object stand between its braces, four blanks deeper per level. Each
    // object has its own set of names, so the inner NAME does not clash with the outer one.
    EXPECT_EQ(bag.toText(), "PropertyBag 1\n"
                            "\"COUNT\" = I4 2\n"
                            "\"FDTDATA1\" = Object \"PropertyBagTest.Item\" {\n"
                            "    \"NAME\" = BSTR \"outer\"\n"
                            "    \"DATA\" = BSTR \"a\\0b\"\n"
                            "    \"INNER\" = Object \"PropertyBagTest.Item\" {\n"
                            "        \"NAME\" = BSTR \"inner\"\n"
                            "        \"DATA\" = I2 7\n"
                            "    }\n"
                            "}\n"
                            "\"NONE\" = Object Nothing\n");

    PropertyBag fromContents;
    fromContents.setContents(bag.contents());
    const auto path = testsupport::makeTempDir("bag") / "objects.bag";
    bag.saveToFile(path);
    for (const PropertyBag& copy :
         {PropertyBag::fromText(bag.toText()), fromContents, PropertyBag::loadFromFile(path)}) {
        EXPECT_TRUE(copy == bag);
        EXPECT_EQ(copy.toText(), bag.toText());
        // This Read makes the objects: the outer one is created from its ProgID, and loading it
        // reads INNER, which creates the inner one.
        const auto outer = copy.Read("FDTDATA1").toInterface<Item>();
        ASSERT_TRUE(outer);
        EXPECT_EQ(outer->name, "outer");
        EXPECT_EQ(outer->value, Variant(std::string("a\0b", 3)));
        ASSERT_TRUE(outer->inner);
        EXPECT_EQ(outer->inner->value, Variant(short(7)));
        // The inner item was saved without an INNER entry, so loading it took the default Nothing.
        EXPECT_FALSE(outer->inner->inner);
        // A stored Nothing is still an object value, just without an object in it. It must not
        // turn into the missing value that an unknown name gives.
        EXPECT_TRUE(copy.Read("NONE").isObject());
        EXPECT_FALSE(copy.Read("NONE").toObject());
    }
}

TEST_F(PropertyBagObjects, AnObjectIsSavedWhenWrittenAndEachReadMakesANewOne) {
    PropertyBag bag;
    const auto original = item("first", 1);
    bag.Write("x", original);
    // Write has already taken the properties out of the object, so this change must not reach the
    // bag.
    original->name = "changed afterwards";
    const auto one = bag.Read("x").toInterface<Item>();
    const auto two = bag.Read("x").toInterface<Item>();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->name, "first");
    // The bag keeps properties and not a live object, so two reads load two separate items.
    EXPECT_NE(one, two);
    EXPECT_NE(one, original);
}

TEST_F(PropertyBagObjects, ObjectsThatCannotBeSavedAreRefusedAndTheBagStaysAsItWas) {
    PropertyBag bag;
    bag.Write("kept", 1);
    const std::string before = bag.toText();
    const auto mirror = std::make_shared<Mirror>();
    // The row "kept" uses a name that already has a value, to show that a refused Write leaves the
    // old value in place. The last row expects 'SELF' and not 'mirror', because the refusal comes
    // from the Write that the object makes while it is being saved. An object inside an array is
    // refused even when its class can save itself.
    const struct {
        const char* name;
        Variant value;
        const char* expected; // part of the description, which names the key
    } cases[] = {
        {"thing", std::make_shared<Thing>(), "'thing' is an object that cannot save itself"},
        {"in array", Variant::array(VT_VARIANT, {1, item("x", 1)}), "'in array' holds an object"},
        {"kept", std::make_shared<Thing>(), "'kept' is an object that cannot save itself"},
        {"mirror", mirror, "'SELF' nests objects too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string description;
        EXPECT_EQ(errorOf([&] { bag.Write(c.name, c.value); }, &description), E_INVALIDARG);
        EXPECT_NE(description.find(c.expected), std::string::npos) << description;
    }
    // Comparing the whole text finds a half-written entry as well as a changed one.
    EXPECT_EQ(bag.toText(), before);
}

TEST_F(PropertyBagObjects, OnlyRegisteredPersistableClassesAreMadeFromStoredData) {
    // Parsing succeeds even with a class that nobody registered. Objects are made in Read, so one
    // bad entry does not keep the others from being read.
    const PropertyBag bag =
        PropertyBag::fromText("PropertyBag 1\n"
                              "\"unknown\" = Object \"Elsewhere.Library\" {\n}\n"
                              "\"thing\" = Object \"PropertyBagTest.Thing\" {\n}\n"
                              "\"refusing\" = Object \"PropertyBagTest.Item\" {\n"
                              "    \"NAME\" = BSTR \"refuse me\"\n"
                              "}\n");
    const struct {
        const char* name;
        HRESULT error;
        const char* expected;
    } cases[] = {
        {"unknown", kCannotCreateObject, "'Elsewhere.Library', which is not registered"},
        {"thing", kCannotCreateObject, "does not load itself"},
        {"refusing", E_FAIL, "cannot take this name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string description;
        EXPECT_EQ(errorOf([&] { bag.Read(c.name); }, &description), c.error);
        EXPECT_NE(description.find(c.expected), std::string::npos) << description;
    }
}

TEST(PropertyBag, DamagedTextNamesTheLine) {
    const struct {
        const char* text;
        const char* expected; // part of the description
    } cases[] = {
        {"", "missing"},
        {"Bag 2\n", "line 1"},
        {"PropertyBag 1\n\"a\" = I4 1\n\"b\" = I9 1\n", "line 3: unknown type 'I9'"},
        {"PropertyBag 1\n\"a\" = I2 40000\n", "line 2: number '40000' is out of range"},
        {"PropertyBag 1\n\"a\" = I4 12x\n", "line 2"},
        {"PropertyBag 1\n\"a\" = BSTR \"open\n", "line 2: quoted text is not closed"},
        {"PropertyBag 1\n\"a\" = BSTR \"bad \\q\"\n", "unknown escape"},
        {"PropertyBag 1\n\"a\" = BSTR \"\\x4\"\n", "two hex digits"},
        {"PropertyBag 1\n\"a\" I4 1\n", "expected '='"},
        {"PropertyBag 1\n\"a\" = I4 1 2\n", "after the value"},
        {"PropertyBag 1\n\"a\" = I4 1\n\"a\" = I4 2\n", "line 3: the name \"a\" appears twice"},
        {"PropertyBag 1\n\"a\" = Bytes 0 ABC\n", "odd number"},
        {"PropertyBag 1\n\"a\" = Bytes 0 ZZ\n", "no hex digit"},
        {"PropertyBag 1\n\"a\" = Array I2 0 [1, 2\n", "expected ','"},
        {"PropertyBag 1\n\"a\" = Array I2 0 [1,, 2]\n", "not an integer"},
        {"PropertyBag 1\n\"a\" = Array Empty 0 []\n", "element type"},
        {"PropertyBag 1\n\"a\" = R8 nan:0\n", "not a NaN pattern"},
        {"PropertyBag 1\n\"a\" = R8 nan\n", "not a number"},
        {"PropertyBag 1\n\"a\" = CY 1.23456\n", "decimals"},
        {"PropertyBag 1\n\"a\" = CY 922337203685478\n", "out of range"},
        {"PropertyBag 1\n\"a\" = Bool yes\n", "True or False"},
        {"PropertyBag 1\n\"a\" = Variant\n", "only an element type"},
        {"PropertyBag 1\n\"a\" = Error 80020004\n", "error code"},
        {"PropertyBag 1\n\"a\" = \n", "type name is missing"},
        {"PropertyBag 1\n\"a\" = Object \"X.Y\" {\n\"b\" = I2 1\n", "line 2: the object \"a\""},
        {"PropertyBag 1\n\"a\" = I2 1\n}\n", "line 3: '}' without an object"},
        {"PropertyBag 1\n\"a\" = Object \"X.Y\" { \"b\" = I2 1\n}\n", "on the next line"},
        {"PropertyBag 1\n\"a\" = Object \"\" {\n}\n", "needs the ProgID"},
        {"PropertyBag 1\n\"a\" = Object \"X.Y\" {\n} x\n", "line 3: unexpected text after '}'"},
        {"PropertyBag 1\n\"a\" = Array Variant 0 [Object Nothing]\n", "inside an array"},
        {"PropertyBag 1\n\"a\" = Object Nothing 1\n", "after the value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string description;
        EXPECT_EQ(errorOf([&] { PropertyBag::fromText(c.text, "test.bag"); }, &description),
                  E_FAIL);
        EXPECT_NE(description.find(c.expected), std::string::npos) << description;
        // The second argument of fromText names the source of the text, and the description has to
        // repeat it so that a user can find the damaged file.
        EXPECT_NE(description.find("test.bag"), std::string::npos) << description;
    }
}

TEST(PropertyBag, DeeplyNestedArraysAndObjectsAreRefusedNotFollowed) {
    std::string arrays = "PropertyBag 1\n\"a\" = ";
    std::string objects = "PropertyBag 1\n";
    // Nothing is closed, so the parser has to stop at its depth limit before it can complain about
    // the missing end. The test does not fix the limit itself, only that 10000 levels are beyond
    // it. A parser that called itself for each level could run out of stack here.
    for (int k = 0; k < 10000; ++k) {
        arrays += "Array Variant 0 [";
        objects += "\"a\" = Object \"X.Y\" {\n";
    }
    for (const std::string& text : {arrays, objects}) {
        std::string description;
        EXPECT_EQ(errorOf([&] { PropertyBag::fromText(text); }, &description), E_FAIL);
        EXPECT_NE(description.find("nested too deeply"), std::string::npos) << description;
    }
}

TEST(PropertyBag, TruncatedContentsLeaveTheBagUnchanged) {
    PropertyBag bag;
    bag.Write("a", "value");
    bag.Write("b", 2);
    const std::vector<std::uint8_t> block = bag.contents().toBytes();
    PropertyBag target;
    target.Write("keep", 1);
    // Starts with no bytes at all and stops one byte short of the full block. Each part is loaded
    // into a copy of target, because a part that happens to be valid would otherwise replace the
    // value that is checked after the loop.
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
        const std::vector<std::uint8_t> part(block.begin(),
                                             block.begin() + static_cast<std::ptrdiff_t>(cut));
        // Every prefix is either a smaller valid bag or a clear error, never a crash.
        const HRESULT error =
            errorOf([&] { PropertyBag(target).setContents(Variant::bytes(part)); });
        EXPECT_TRUE(error == 0 || error == E_FAIL) << cut;
    }
    // This call works on target itself, so the next line shows that a failed load leaves the old
    // entries in place.
    EXPECT_EQ(errorOf([&] { target.setContents(Variant::bytes({'x'})); }), E_FAIL);
    EXPECT_EQ(target.Read("keep"), Variant(1));
    // A value that is not a byte array is a mistake in the call and gives a type mismatch, while
    // damaged bytes give E_FAIL.
    EXPECT_EQ(errorOf([&] { target.setContents(Variant(5)); }), kTypeMismatch);
}

TEST(PropertyBag, MissingFileIsAClearError) {
    std::string description;
    // Only the directory is made; no file is written to it.
    const auto path = testsupport::makeTempDir("bag") / "absent.bag";
    EXPECT_EQ(errorOf([&] { PropertyBag::loadFromFile(path); }, &description), E_FAIL);
    EXPECT_NE(description.find("absent.bag"), std::string::npos);
}
