#pragma once

namespace lib::DDConstants {

/// The DTM-wide switch "ShowDDInformation": when true, messages that name a DD object show its
/// DD name beside its label. Read from the DTM key the first time a thread asks and cached for
/// the rest of the thread's life, so every DTM instance on the thread sees the same answer. True
/// when the key or the value is missing or the value does not read as a number. Never throws.
bool GetShowDDInformation() noexcept;

/// Forgets the calling thread's cached switch, so that the next call reads the registry again.
/// For test fixtures.
void resetThreadCache() noexcept;

} // namespace lib::DDConstants
