#pragma once

#include <string>

namespace platform::com {

/// The user's regional settings as the conversions need them. The process has one user locale,
/// injectable so that tests can run under a "." and a "," locale; XML texts always use
/// Locale::invariant().
struct Locale {
    char decimalSeparator = '.';
    char thousandsSeparator = ','; ///< '\0' for no grouping
    /// Picture of the system's "Short Date" format, in display-pattern letters ("dd.mm.yyyy").
    std::string shortDateFormat = "yyyy-mm-dd";
    /// ISO 3166 territory ("DE", "US"); the geographic nation id is derived from it.
    std::string territory = "US";

    bool operator==(const Locale& other) const = default;

    /// "." decimal point, no grouping, ISO dates: the form of every text in XML documents and
    /// files.
    static const Locale& invariant();
    /// The current user locale (initially the invariant one).
    static const Locale& user();
    /// Replaces the user locale for the whole process (tests, the frame host's start-up).
    static void setUser(const Locale& locale);
};

} // namespace platform::com
