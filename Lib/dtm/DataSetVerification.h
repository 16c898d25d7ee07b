#pragma once

#include "Lib/common/PlatformNames.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::hart {
class DDMenu;
class IDDComponents;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

/// The walk of a data set that the verification of an instance makes, before anything of it
/// goes to a device: each value of the up/download menu checked as an edit of it is, the DD's
/// checks of the write commands that would send them, and each change the data set marks that
/// neither a download nor a write of the changes could send, for a reason that needs no device.
/// So the verification refuses what a download or a write would refuse, and before the first
/// request.
///
/// It works on the offline component set it is given, and leaves the values, marks and changed
/// state of its data set as they were: the search for a write command sets index variables, and
/// a DD check is a DD method that may set values. Made for one walk by its caller.
class DataSetVerification {
public:
    /// Told of each variable found invalid, by its DD name, once, with the reason where the walk
    /// gives one (a DD check tells the user its own); answers whether the walk goes on.
    using Report =
        std::function<bool(const std::string& name, const std::optional<std::string>& reason)>;

    /// `deviceCopy` is the instance's copy of the device's values; nullptr when it has none.
    DataSetVerification(platform::hart::IDDComponents& set,
                        platform::hart::IDDWorkerDB* deviceCopy);

    /// Walks `menu`, the up/download menu of the set. `writableOnly` leaves out what is no part
    /// of the device's writable configuration (read-only items, dates, times, values that cannot
    /// be both read and written, local and dynamic ones) unless the user changed it. True when
    /// nothing was reported. What the kernel raises while a variable is got reaches the caller,
    /// after the data set is put back as it was.
    bool run(const platform::hart::DDMenu& menu, bool writableOnly, const Report& report);

private:
    platform::hart::IDDComponents& m_set;
    platform::hart::IDDWorkerDB* m_deviceCopy;
};

} // namespace lib
