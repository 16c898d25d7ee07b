#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lib {
class _Tools;
}

/// The control library's default language: one text per user-interface thread, "|" and a
/// two-letter language code ("|de"), empty until the container or the message object first
/// receives a language. Every text the library translates without a language of its own uses it;
/// the last writer on the thread wins.
namespace ctrl::PlinthCtlCompat {

/// The default language as stored.
std::string GetDefaultLanguage();

/// Stores `Language` unchanged (no check, no change of case).
void SetDefaultLanguage(std::string_view Language);

/// The business-object library's text object of this thread, created by its ProgID on first use
/// and kept for the life of the thread. Raises the class registry's ComError when it cannot be
/// created.
std::shared_ptr<lib::_Tools> ThreadTools();

/// The segment of the multi-language `Text` for `Language` (a two-letter code, with or without a
/// leading "|"); an empty `Language` means the default language, and with no default either the
/// text object's pick for an empty code.
std::string LangText(std::string_view Text, std::string_view Language);

/// `Text`, a multi-language text, in the default language (LangText with an empty language).
std::string TranslateDefault(std::string_view Text);

/// For test fixtures, between tests: the thread's default language is empty again.
void resetThreadState() noexcept;

} // namespace ctrl::PlinthCtlCompat
