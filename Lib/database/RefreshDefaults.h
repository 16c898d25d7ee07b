#pragma once

namespace platform::hart {
class IDDComponents;
}

namespace lib {

class CPlinthParams;

/// Takes the registry settings StaticRefreshDefault and DynamicRefreshDefault of the DD library
/// into the set's availability times `__TSY__StaticAvailTime` and `__TSY__DynAvailTime`: a
/// setting that differs from the current time writes the first time the DD offers that is at
/// least the setting; a setting above all of them, or equal to the current time, writes
/// nothing. Errors of the set or its kernel go to the caller.
void applyRefreshDefaults(platform::hart::IDDComponents& set, const CPlinthParams& params);

} // namespace lib
