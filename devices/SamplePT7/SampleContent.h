#pragma once

#include "devices/SamplePT7/DDContent.h"

#include <string>
#include <string_view>

namespace samplept7 {

class DDBuilder;

/// The DD of the TPX-700 in a test variant (comma-separated flags; empty: the shipped DD),
/// built on first use and then shared read-only by every data model of that variant.
const DDContent& sampleContent(const std::string& variant = {});
/// The variant a new data model takes: the flags in the environment variable SAMPLEPT7_VARIANT,
/// or the shipped DD when it is unset.
std::string selectedVariant();
/// Whether the comma-separated `variant` holds `flag`.
bool hasVariantFlag(std::string_view variant, std::string_view flag);
/// `variant` with `flag` added (once).
std::string withVariantFlag(const std::string& variant, std::string_view flag);

/// The flag of the second DD class, SamplePT7Alt: the DD defines host items of its own.
inline constexpr std::string_view kOverrideHost = "override_host";

// The parts of the DD, in the order they are written (kept apart only to keep files short).
void addVariables(DDBuilder& builder);
void addCommands(DDBuilder& builder);
void addMenus(DDBuilder& builder);
void addMethods(DDBuilder& builder);
void addRelations(DDBuilder& builder);

} // namespace samplept7
