#pragma once

#include "platform/com/Locale.h"

namespace testsupport {

/// A user locale with "." as decimal separator, "," grouping and ISO dates.
inline platform::com::Locale pointUserLocale() {
    platform::com::Locale locale;
    locale.decimalSeparator = '.';
    locale.thousandsSeparator = ',';
    locale.shortDateFormat = "yyyy-mm-dd";
    locale.territory = "US";
    return locale;
}

/// A user locale with "," as decimal separator, "." grouping and day-first dates.
inline platform::com::Locale commaUserLocale() {
    platform::com::Locale locale;
    locale.decimalSeparator = ',';
    locale.thousandsSeparator = '.';
    locale.shortDateFormat = "dd.mm.yyyy";
    locale.territory = "DE";
    return locale;
}

/// Sets the user locale for one scope and puts the previous one back, also when a test fails.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(const platform::com::Locale& locale)
        : m_previous(platform::com::Locale::user()) {
        platform::com::Locale::setUser(locale);
    }
    ~ScopedUserLocale() { platform::com::Locale::setUser(m_previous); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

private:
    platform::com::Locale m_previous;
};

} // namespace testsupport
