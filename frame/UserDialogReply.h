#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frame {

/// What the frame's user answers one dialog of a DTM: the button pressed ("buttonOk",
/// "buttonCancel", ...) and, for a dialog that asks for a value, the value entered, as the text
/// of an FDT data type ("3.5", "ABC", "2024-01-31", the index of an enumeration entry; for a bit
/// enumeration the indexes of the entries set, separated by blanks or commas).
struct DialogAnswer {
    std::string button = "buttonCancel";
    std::optional<std::string> input;
};

/// The reply to the FDT user-dialog `document`: the same document with the answer written into
/// it, as a frame's dialog hands it back. The pressed button becomes the attribute
/// "resultMessage" of the first FDTUserMessage element (one is added under the root when there is
/// none); an entered value goes into the first fdt:Variant element: by its "dataType" into the
/// attribute "string", "number", "time" or "binData" of its first child element, or into the
/// "index" attributes of the entries of its fdt:Variable for enumerations and of its
/// fdt:BitVariable (else fdt:Variable) for bit enumerations. A value of a
/// type the frame cannot enter, or without a Variant to hold it, is left out.
/// Raises ComError E_INVALIDARG when `document` is not well-formed XML.
std::string userDialogReply(std::string_view document, const DialogAnswer& answer);

/// What a user-dialog `document` shows, as one line: the title of its FDTUserMessage, ": ", then
/// the texts of its TextLine elements separated by blanks. Empty for a text that is not XML.
std::string dialogText(std::string_view document);

} // namespace frame
