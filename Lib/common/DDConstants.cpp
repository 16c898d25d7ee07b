/*
 * Reads one registry switch and keeps the answer in a thread_local cache. GetShowDDInformation
 * fills the cache on a thread's first call and answers from it afterwards; resetThreadCache
 * restores the unread state. Each thread has its own copy, so no lock is needed.
 */
#include "Lib/common/DDConstants.h"

#include "Lib/common/RegUtil.h"
#include "platform/registry/RegistryAccess.h"

#include <exception>

namespace lib::DDConstants {

namespace {

struct ShowDDInformationCache {
    bool value = true;
    bool read = false;
};

ShowDDInformationCache& threadCache() noexcept {
    thread_local ShowDDInformationCache cache;
    return cache;
}

bool readShowDDInformation() noexcept {
    try {
        // Only the DTM key: the switch is the same for every DD library.
        const auto key = platform::registry::RegistryAccess().KeyFromPath(RegUtil::kDtmKeyPath);
        if (!key)
            return true;
        const auto* value = key->Values().find("ShowDDInformation");
        if (!value)
            return true;
        // A comparison without a result counts as 1, thus true; a stored 0 gives false.
        return platform::com::compareVariants(value->Value(), Variant(0)).value_or(1) != 0;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

bool GetShowDDInformation() noexcept {
    auto& cache = threadCache();
    if (!cache.read) {
        cache.value = readShowDDInformation();
        cache.read = true;
    }
    return cache.value;
}

void resetThreadCache() noexcept {
    threadCache() = ShowDDInformationCache{};
}

} // namespace lib::DDConstants
