#pragma once

#include "devices/SamplePT7/DDContent.h"

namespace samplept7 {

class DDBuilder;

/// The DD of the TPX-700, built on first use and then shared read-only by every data model.
const DDContent& sampleContent();

// The parts of the DD, in the order they are written (kept apart only to keep files short).
void addVariables(DDBuilder& builder);
void addCommands(DDBuilder& builder);
void addMenus(DDBuilder& builder);
void addMethods(DDBuilder& builder);
void addRelations(DDBuilder& builder);

} // namespace samplept7
