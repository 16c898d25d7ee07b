#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frame {

class DtmInstance;
class ParameterDocument;

/// One change of the data set the user asks for: the variable's name and its new value as
/// typed (see ParameterDocument::changed()).
struct ParameterEdit {
    std::string name;
    std::string value;
};

/// The edits of "NAME=VALUE" arguments, in order; nullopt, with what is wrong with the offending
/// argument in `problem` (quoting its start), for one that is not of that form.
std::optional<std::vector<ParameterEdit>> parseEdits(const std::vector<std::string>& arguments,
                                                     std::string& problem);

/// Raises ComError E_INVALIDARG "the DTM has no parameter named 'NAME'", with the nearest names
/// or where the names are listed, for the first of `names` that is no variable of the data set
/// of the open instance `dtm` (DtmInstance::variables(); case is ignored). Asks nothing of the
/// device, so that a misspelt name is refused before anything is.
void checkVariableNames(DtmInstance& dtm, const std::vector<std::string>& names);

/// The parameter document that makes `edits` (in order: a later edit of the same variable wins)
/// in the data set `document` describes. Raises ComError E_INVALIDARG naming the variable and the
/// reason for an edit the document refuses. With `keptValues`, the variables the document keeps
/// besides the edits carry their values (ParameterDocument::changed()).
std::string editedDocument(const ParameterDocument& document,
                           const std::vector<ParameterEdit>& edits, bool keptValues = false);

/// Makes `edits` in the data set of the open instance `dtm` through its parameter document, one
/// after the other in the order given (see applyEdit()): a value given after a new unit is in
/// that unit. An edit that is refused raises as applyEdit() does; the edits before it are made
/// in the DTM, which a command that fails does not save.
void applyEdits(DtmInstance& dtm, const std::vector<ParameterEdit>& edits);

/// Makes `edit` in the data set of `dtm` through its parameter document: the DTM's document is
/// read, the edit checked against it, and the document with the new value handed back
/// (IDtmParameter::SetParameters), which marks the value to be written to the device. Raises
/// ComError E_INVALIDARG naming the variable and the reason for an edit the document or the DTM
/// refuses (nothing is changed then), E_FAIL when the DTM refuses the document without the edit
/// as well (what the instance holds does not pass the DTM's checks), E_ABORT naming the dialog
/// when the user cancelled a dialog the DTM showed for the edit (nor is anything changed then),
/// another ComError when the DTM cannot be asked.
void applyEdit(DtmInstance& dtm, const ParameterEdit& edit);

/// Each edited variable as the instance's parameter document gives it now, once, in the order of
/// the edits: "NAME = VALUE UNIT" lines, in the units the values have after all edits.
std::string editedLines(DtmInstance& dtm, const std::vector<ParameterEdit>& edits);

} // namespace frame
