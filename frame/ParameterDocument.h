#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frame {

/// One variable of a DTM's parameter document, as the document gives it.
struct DocumentVariable {
    std::string name;
    /// The data type of its value ("float", "enumerator", "packedAscii", ...); empty for a value
    /// the DTM gives only as display text.
    std::string dataType;
    /// The value as a user reads it: a number as written, a text without its padding, the name
    /// of an enumeration's entry, the names of the bits set, a date.
    std::string value;
    /// The name of its unit; empty when it has none.
    std::string unit;
    /// False when the DTM flags the value as erroneous (statusFlag "error").
    bool ok = true;
    /// What the DTM says about an erroneous value; may be empty.
    std::string problem;
    /// The DTM lets the frame change the value (writeAccess).
    bool writable = false;
    /// The entries of an enumeration or bit enumeration: value and name.
    std::vector<std::pair<std::int64_t, std::string>> entries;
    /// The first range the DTM gives for the value.
    std::optional<double> lower;
    std::optional<double> upper;

    /// "NAME = VALUE UNIT", or "NAME: not read (PROBLEM)" for a value the DTM flags.
    std::string line() const;
};

/// A DTM's parameter document (IDtmParameter::GetParameters), read as a frame reads it: every
/// variable it exports, in document order, and the document a frame hands back to change some of
/// them (IDtmParameter::SetParameters).
class ParameterDocument {
public:
    /// Raises ComError E_FAIL, saying what is missing, for a text that is no parameter document.
    explicit ParameterDocument(const std::string& text);

    const std::vector<DocumentVariable>& variables() const noexcept { return m_variables; }
    /// The variable `name`, found in any case; nullptr when the document has none.
    const DocumentVariable* find(std::string_view name) const;
    /// The names of every variable, in order.
    std::vector<std::string> names() const;

    /// The document that gives each variable of `values` (name, value as a user types it) its
    /// new value and leaves everything else as it stands: the variables not named are left out,
    /// so that the DTM changes nothing else (one a group keeps so as not to stand empty goes as
    /// display text only, which the DTM takes for no value given, unless `keptValues` hands
    /// back its value for the DTM to check). A number takes "." as decimal point; an enumeration
    /// takes an entry's name (in any case) or its value; a bit enumeration a number or the names
    /// of the bits, separated by ","; a date "yyyy-mm-dd"; packed ASCII is written in capitals,
    /// the only letters it has. Raises ComError E_INVALIDARG naming the variable and the reason
    /// for a name the document does not have, a variable the DTM does not let the frame change,
    /// a value its type or range cannot take, or a type a command line cannot enter.
    std::string changed(const std::vector<std::pair<std::string, std::string>>& values,
                        bool keptValues = false) const;

    /// Gives the variable `name`, which this document shows only as display text (its stored
    /// value is none its type can be written in, as a date no calendar has), the value form
    /// `other` gives the same variable: its data type, its entries and a value of that type,
    /// which changed() then replaces. Nothing changes when either document lacks the variable or
    /// `other` shows it as display text too.
    void takeValueForm(const ParameterDocument& other, std::string_view name);

private:
    /// The element of each variable, in the order of m_variables.
    std::vector<pugi::xml_node> elements() const;

    pugi::xml_document m_document;
    std::vector<DocumentVariable> m_variables;
};

/// The parameter document in the file `path`, in the form this version writes
/// (currentParameterForm()), read within the bounds of an instance file: a file larger than the
/// data set of a DTM may be once read (InstanceReader::kMaxBagBytes), or one that holds a value
/// longer than any value of an instance (a name, attribute value, text or comment of more than
/// InstanceReader::kMaxLineBytes, whatever characters it holds), is refused before anything else
/// reads it. Raises ComError E_FAIL naming the file and the reason, with the line of a value too
/// long.
std::string readParameterDocument(const std::filesystem::path& path);

/// The parameter document `text` in the form this version writes: the previous version named
/// the device type's classification with the attribute "classification", which the FDT schema
/// calls "classificationId"; a device type with the old name and without the new one gets the
/// new name, with its value. Any other text, one that is no XML or whose tree would take more
/// memory than a document of its size may (platform::xml::checkTreeSize()) included, comes back
/// unchanged.
std::string currentParameterForm(std::string text);

/// True for the DTM's own items, which it keeps beside the device's parameters: the names it
/// reserves start with the host prefix (platform::hart::kHostPrefix) or hold "TSYsingleStorage_".
bool isHostItem(std::string_view name);

} // namespace frame
