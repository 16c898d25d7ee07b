#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

/// The buttons of an FDT user dialog, as its reply names them.
inline constexpr std::string_view kButtonOk = "buttonOk";
inline constexpr std::string_view kButtonCancel = "buttonCancel";

/// What the frame's user answers one dialog of a DTM: the button pressed (kButtonOk,
/// kButtonCancel, ...) and, for a dialog that asks for a value, the value entered, as the text
/// of an FDT data type ("3.5", "ABC", "2024-01-31", the index of an enumeration entry; for a bit
/// enumeration the indexes of the entries set, separated by blanks or commas).
struct DialogAnswer {
    std::string button = std::string(kButtonCancel);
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

/// The most a line of an answer may hold; a longer one is refused.
inline constexpr std::size_t kMaxAnswerLength = 1024;

/// Reads the frame's user's answer to the user-dialog `document` from `in`, a line at a time:
/// an empty line or "ok" (in any case, blanks around it ignored) answers OK (refused for a
/// dialog that asks for a value and offers none), "cancel" Cancel,
/// and for a dialog that asks for a value (it carries an fdt:Variant) any other text is OK with
/// that value entered, when it suits the value's data type: a finite number (a whole one for
/// whole types), one of the listed entry indexes of an enumeration (of a bit enumeration any of
/// them, separated by blanks or commas), a date "yyyy-mm-dd", a text without control characters.
/// Any other line is refused and the next one read: `refused` hears why (it prompts again). A
/// line is read up to kMaxAnswerLength bytes; a longer one is refused as a whole. Nullopt (the
/// dialog is cancelled) at the end of the input, and where the input gives no usable answer in
/// a while: a line that does not end within 64 KiB, or ten refused answers in a row.
std::optional<DialogAnswer>
readDialogAnswer(std::istream& in, std::string_view document,
                 const std::function<void(const std::string&)>& refused);

/// Whether the user-dialog `document` asks for a value (it carries an fdt:Variant) and offers
/// none: OK then has nothing to confirm.
bool offersNoValue(std::string_view document);

/// What a user-dialog `document` shows, as one line: the title of its FDTUserMessage, ": ", then
/// the texts of its TextLine elements separated by blanks, and the value an input offers in
/// brackets (the entry indexes of a list). Empty for a text that is not XML.
std::string dialogText(std::string_view document);

} // namespace frame
