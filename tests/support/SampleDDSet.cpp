/*
 * Builds the sample data model and its doubles, connects them and runs the model's Init members.
 */
#include "tests/support/SampleDDSet.h"

namespace testsupport {

// The registry member is declared before model, so the ProgID can already be resolved here.
SampleDDSet::SampleDDSet(const std::string& ddClass)
    : model(createSampleDataModel(ddClass)),
      components(std::make_shared<SampleDDComponents>(workerDB, script)),
      kernel(std::make_shared<SampleDDKernel>(workerDB)) {
    components->setKernel(kernel);
    kernel->SetComponentModel(components);
    kernel->SetDataModel(model);
    workerDB->SetComponentModel(components);
    // The Init members receive only the component set, so it must be wired first.
    model->InitVariables(components, commands, relations);
    model->InitCommands(components, commands, relations);
    model->InitMenus(components, commands, relations);
    model->InitEditDisplays(components, commands, relations);
    model->InitMethods(components, commands, relations);
    model->InitRelations(components, commands, relations);
    model->InitArrays(components, commands, relations);
    model->InitCollections(components, commands, relations);
    // Passed by value, hence after the Init calls.
    kernel->setCommands(commands);
}

} // namespace testsupport
