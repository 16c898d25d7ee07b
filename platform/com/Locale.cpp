#include "platform/com/Locale.h"

namespace platform::com {

namespace {

Locale& userLocale() {
    static Locale locale = Locale::invariant();
    return locale;
}

} // namespace

const Locale& Locale::invariant() {
    // No grouping: a text such as "1,000" in an XML document is no number.
    static const Locale locale = [] {
        Locale invariant;
        invariant.thousandsSeparator = '\0';
        return invariant;
    }();
    return locale;
}

const Locale& Locale::user() {
    return userLocale();
}

void Locale::setUser(const Locale& locale) {
    userLocale() = locale;
}

} // namespace platform::com
