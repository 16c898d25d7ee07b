#include "platform/com/Locale.h"

namespace platform::com {

namespace {

Locale& userLocale() {
    static Locale locale;
    return locale;
}

}  // namespace

const Locale& Locale::invariant() {
    static const Locale locale;
    return locale;
}

const Locale& Locale::user() { return userLocale(); }

void Locale::setUser(const Locale& locale) { userLocale() = locale; }

}  // namespace platform::com
