#pragma once

#include <string>
#include <string_view>

/// The control library's default language: one text per user-interface thread, "|" and a
/// two-letter language code ("|de"), empty until the container or the message object first
/// receives a language. Every text the library translates without a language of its own uses it;
/// the last writer on the thread wins.
namespace ctrl::PlinthCtlCompat {

/// The default language as stored.
std::string GetDefaultLanguage();

/// Stores `Language` unchanged (no check, no change of case).
void SetDefaultLanguage(std::string_view Language);

/// `Text`, a multi-language text, in the default language (ToolsModule::GetLangText with an
/// empty language).
std::string TranslateDefault(std::string_view Text);

/// For test fixtures, between tests: the thread's default language is empty again.
void resetThreadState() noexcept;

} // namespace ctrl::PlinthCtlCompat
