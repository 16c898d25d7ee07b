#pragma once

#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::com {

/// A persistence bag: named values that an object writes when it is saved and reads back when it
/// is loaded. The frame host keeps one per stored instance; a whole bag also travels as one byte
/// block (contents()). Names are compared exactly. Values keep their type (VT) and value exactly,
/// doubles to the last bit. An object value is kept as the bag of properties it saved of itself
/// (see Persistable), so a bag nests bags.
///
/// Text form (UTF-8, one entry per line, written in the order the names were first written):
///
///     PropertyBag 1
///     "DDCLASS" = BSTR "HART.Pressure\n\0Empty"
///     "COUNT" = I4 3
///     "IDS" = Array I2 1 [4, 5, 6]
///     "LastData" = Bytes 0 00FF7A
///     "MIXED" = Array Variant 0 [I2 1, BSTR "x", Null]
///     "ITEM1" = Object "Library.Item" {
///         "NAME" = BSTR "x"
///     }
///     "NONE" = Object Nothing
///
/// - The first line that is not blank and not a "#" comment is "PropertyBag 1".
/// - Each entry is a quoted name, " = ", then a typed value: a type name and its payload.
/// - Quoted texts escape \" \\ \n \r \t \0 and \xHH (other control bytes and bytes that are not
///   valid UTF-8); valid UTF-8 is written as it is.
/// - Types and payloads: Empty and Null (no payload); I1 I2 I4 I8 UI1 UI2 UI4 UI8 (decimal);
///   R4 R8 Decimal Date (the shortest decimal text that reads back to the same bits, "inf",
///   "-inf", or "nan:" with the bits in hex); CY (decimal with up to 4 decimals); Bool (True or
///   False); BSTR (quoted text); Error (the code as 8 hex digits after "0x");
///   Bytes <lower bound> <hex digits> for byte arrays (no digits when empty); Array <element type>
///   <lower bound>
///   [<payloads>] for other arrays, where a Variant array gives each element as a typed value.
/// - An object is Object, its quoted ProgID and "{" at the end of the line, then the entries of
///   its own bag on the following lines (indented by four blanks per level), then a line "}".
///   "Object Nothing" is the empty object reference. Objects do not stand inside arrays.
/// - A bag without objects has the same text as before bags could hold objects, so every text
///   stored so far reads as it did.
class PropertyBag {
public:
    PropertyBag() = default;

    /// The value written under `name`, or `defaultValue` when there is none. A stored object
    /// comes back as a new object of its class, loaded from the properties it saved; only a
    /// class registered in this process that is Persistable is made (never a library loaded
    /// because stored data names it): another raises kCannotCreateObject (429) naming the key and
    /// the class, and the object's own load errors pass unchanged.
    Variant Read(std::string_view name, const Variant& defaultValue = Variant::missing()) const;
    /// Stores `value` under `name`, replacing an earlier value. An object is saved at once
    /// through its Persistable members (later changes of the object do not reach the bag);
    /// Nothing is stored as it is. An object that is not Persistable, one inside an array, or
    /// objects nested deeper than 32 levels raise E_INVALIDARG; a failure leaves the bag
    /// unchanged.
    void Write(std::string_view name, const Variant& value);

    bool contains(std::string_view name) const;
    /// The ProgID of the object stored under `name`, without making the object; nullopt when
    /// the entry is missing or holds no object. Lets a reader refuse a class before it is made.
    std::optional<std::string> objectClass(std::string_view name) const;
    /// The properties the object stored under `name` saved of itself, without making the
    /// object; nullptr when the entry is missing or holds no object.
    const PropertyBag* objectProperties(std::string_view name) const;
    std::size_t count() const noexcept { return m_entries.size(); }
    /// The names in the order they were first written.
    std::vector<std::string> names() const;

    /// The whole bag as one byte block (its text form) in a byte array.
    Variant contents() const;
    /// Replaces the whole bag by a block from contents(); a damaged block raises E_FAIL naming
    /// the line and leaves the bag unchanged.
    void setContents(const Variant& block);
    /// The same from the block's bytes (StreamAdapter::LoadTextFromStream()).
    void setContentsText(std::string_view bytes);

    /// The text form.
    std::string toText() const;
    /// Reads a text form; `origin` names the source in error messages. A damaged text raises
    /// ComError E_FAIL whose description names the origin, the line and what is wrong. With
    /// `entryLines`, it receives the line number of each entry of the bag itself, in the order
    /// of names(), so that a reader that finds fault with a value can name its line.
    static PropertyBag fromText(std::string_view text, std::string_view origin = "property bag",
                                std::vector<std::size_t>* entryLines = nullptr);

    /// Reads a text form as its lines come (see below).
    class LineParser;

    /// Writes the text form to `path` through a temporary file, so that a failed write never
    /// leaves a half-written bag behind. Raises E_FAIL when the file cannot be written.
    void saveToFile(const std::filesystem::path& path) const;
    /// Reads a bag file; E_FAIL when it cannot be read or is damaged.
    static PropertyBag loadFromFile(const std::filesystem::path& path);

    /// Bags are equal when they hold the same names in the same order with the same values
    /// (objects compared by class and saved properties).
    bool operator==(const PropertyBag& other) const;

private:
    struct StoredObject;
    struct Entry {
        std::string name;
        Variant value; ///< for a stored object: Nothing, with the object in `object`
        std::shared_ptr<const StoredObject> object;
    };

    void put(std::string_view name, Variant value, std::shared_ptr<const StoredObject> object);
    void appendEntries(std::string& out, int depth) const;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::vector<Entry> m_entries;
    // name -> position in m_entries; transparent, so lookups by string_view build no string
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_index;
};

/// Reads a text form as its lines come, for a reader that holds one line of a large file at
/// a time besides the bag: line() takes each line in order, without its line end, and
/// finish() the end of the text. Reads as fromText() does, with the same errors, each raised
/// by the line that shows it.
class PropertyBag::LineParser {
public:
    explicit LineParser(std::string_view origin = "property bag");
    ~LineParser();
    LineParser(const LineParser&) = delete;
    LineParser& operator=(const LineParser&) = delete;

    /// The next line of the text.
    void line(std::string_view text);
    /// The entries of the bag itself read so far: an object enters it once it is closed.
    const PropertyBag& bag() const noexcept { return m_bag; }
    /// The number of the last line given.
    std::size_t lineNumber() const noexcept { return m_lineNumber; }
    /// How many objects are open after the last line: 0 between the bag's own entries.
    std::size_t openObjects() const noexcept;
    /// The bag read; `entryLines` as fromText() fills it. Raises ComError E_FAIL for a text
    /// without its first line or with an object not closed.
    PropertyBag finish(std::vector<std::size_t>* entryLines = nullptr);

private:
    struct OpenObject;
    void entry(PropertyBag& bag, std::string_view text);

    std::string m_origin;
    PropertyBag m_bag;
    std::vector<std::size_t> m_entryLines;
    std::vector<OpenObject> m_open;
    std::size_t m_lineNumber = 0;
    bool m_headerSeen = false;
};

} // namespace platform::com
