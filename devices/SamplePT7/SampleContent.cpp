#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/DDBuilder.h"

namespace samplept7 {

namespace {

DDContent buildContent() {
    DDContent content;
    DDBuilder builder(content);
    addVariables(builder);
    addCommands(builder);
    addMenus(builder);
    addMethods(builder);
    addRelations(builder);
    builder.finish();
    return content;
}

} // namespace

const DDContent& sampleContent() {
    static const DDContent content = buildContent();
    return content;
}

} // namespace samplept7
