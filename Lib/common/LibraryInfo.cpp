/*
 * Answers the library's name, version and vendor from fixed literals.
 */
#include "Lib/common/LibraryInfo.h"

namespace lib {

std::string LibraryInfo::name() {
    // DeviceIconPath uses this as a folder name too, so changing it moves the place of the
    // fallback icon.
    return "TSYHKV_H__301Lib";
}

std::string LibraryInfo::version() {
    return "0.1.0";
}

std::string LibraryInfo::vendor() {
    return "Tessaly";
}

} // namespace lib
