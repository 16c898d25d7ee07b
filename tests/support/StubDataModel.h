/*
 * Gives tests a data model without any content. Its members fall into three groups: the Init
 * members, which take two collections to fill, the Compute members, which take one object to
 * complete and return a bool, and ExecuteMethodBody, which reports through its reference
 * arguments. All of them raise before touching an argument, so the caller's collections and
 * objects stay as they were passed. No member relies on another, and a test double can supply one
 * group, or one member, without the rest.
 */
#pragma once

#include "platform/hart/IDDDataModel.h"
#include "tests/support/StubSupport.h"

namespace testsupport {

/// Stub base for a DD data model: every member raises E_NOTIMPL naming itself, so a test overrides
/// the members it needs and an unexpected call fails loudly.
class StubDataModel : public platform::hart::IDDDataModel {
public:
    // Raises instead of handing back an empty object pointer, so a test where the attributes are
    // absent must return that pointer from its own override.
    platform::com::ObjectPtr GetCompilerAttrs() override {
        notImplemented("IDDDataModel.GetCompilerAttrs");
    }
    // Both collections are non-const references and are left unfilled here. The eight Init members
    // are separate calls, so a double for code that loads a whole model overrides each one that
    // code reaches, if only with an empty body.
    void InitVariables(const platform::hart::IDDDataModel::ComponentsPtr&,
                       platform::hart::DDObjectCollection&,
                       platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitVariables");
    }
    // An empty override is enough for a model without commands: the collections then stay as the
    // caller made them.
    void InitCommands(const platform::hart::IDDDataModel::ComponentsPtr&,
                      platform::hart::DDObjectCollection&,
                      platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitCommands");
    }
    void InitCollections(const platform::hart::IDDDataModel::ComponentsPtr&,
                         platform::hart::DDObjectCollection&,
                         platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitCollections");
    }
    // Shares its parameter types with the other Init members, so a body placed under the wrong
    // name would still compile; the name in the raised error shows which one was really called.
    void InitMenus(const platform::hart::IDDDataModel::ComponentsPtr&,
                   platform::hart::DDObjectCollection&,
                   platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitMenus");
    }
    void InitEditDisplays(const platform::hart::IDDDataModel::ComponentsPtr&,
                          platform::hart::DDObjectCollection&,
                          platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitEditDisplays");
    }
    void InitMethods(const platform::hart::IDDDataModel::ComponentsPtr&,
                     platform::hart::DDObjectCollection&,
                     platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitMethods");
    }
    void InitRelations(const platform::hart::IDDDataModel::ComponentsPtr&,
                       platform::hart::DDObjectCollection&,
                       platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitRelations");
    }
    void InitArrays(const platform::hart::IDDDataModel::ComponentsPtr&,
                    platform::hart::DDObjectCollection&,
                    platform::hart::DDObjectCollection&) override {
        notImplemented("IDDDataModel.InitArrays");
    }
    // The error stands apart from a false result. A test of the false case has to override the
    // member and return false, since nothing here produces it.
    bool ComputeArrayAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                           const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                           platform::hart::DDArray&) override {
        notImplemented("IDDDataModel.ComputeArrayAttrs");
    }
    // The string is the third argument and the object to complete the last. An override has to
    // write into that last reference, because the bool carries none of the attributes.
    bool ComputeCmdAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                         const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                         platform::hart::DDCommand&) override {
        notImplemented("IDDDataModel.ComputeCmdAttrs");
    }
    bool ComputeCollectionAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                                const platform::hart::IDDDataModel::ComponentsPtr&,
                                const std::string&, platform::hart::DDCollection&) override {
        notImplemented("IDDDataModel.ComputeCollectionAttrs");
    }
    bool ComputeEditDisplayAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                                 const platform::hart::IDDDataModel::ComponentsPtr&,
                                 const std::string&, platform::hart::DDEditDisplay&) override {
        notImplemented("IDDDataModel.ComputeEditDisplayAttrs");
    }
    // The pointer types KernelPtr and ComponentsPtr are names nested in IDDDataModel; a double
    // derived from this class can write them without the long prefix.
    bool ComputeMenuAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                          const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                          platform::hart::DDMenu&) override {
        notImplemented("IDDDataModel.ComputeMenuAttrs");
    }
    bool ComputeMethodAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                            const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                            platform::hart::DDMethod&) override {
        notImplemented("IDDDataModel.ComputeMethodAttrs");
    }
    // Takes a DDRefreshRelation, while ComputeUnitSpecifier takes a DDUnitRelation. The override
    // keyword catches a mix-up of the two at compile time.
    bool ComputeRefreshSpecifier(const platform::hart::IDDDataModel::KernelPtr&,
                                 const platform::hart::IDDDataModel::ComponentsPtr&,
                                 const std::string&, platform::hart::DDRefreshRelation&) override {
        notImplemented("IDDDataModel.ComputeRefreshSpecifier");
    }
    bool ComputeUnitSpecifier(const platform::hart::IDDDataModel::KernelPtr&,
                              const platform::hart::IDDDataModel::ComponentsPtr&,
                              const std::string&, platform::hart::DDUnitRelation&) override {
        notImplemented("IDDDataModel.ComputeUnitSpecifier");
    }
    bool ComputeVarAttrs(const platform::hart::IDDDataModel::KernelPtr&,
                         const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                         platform::hart::DDVariable&) override {
        notImplemented("IDDDataModel.ComputeVarAttrs");
    }
    // Completes a DDWriteAsOne, a type that no other member of this class takes.
    bool ComputeWriteAsOneSpecifier(const platform::hart::IDDDataModel::KernelPtr&,
                                    const platform::hart::IDDDataModel::ComponentsPtr&,
                                    const std::string&, platform::hart::DDWriteAsOne&) override {
        notImplemented("IDDDataModel.ComputeWriteAsOneSpecifier");
    }
    // The return type is void, so an override reports through the WorkerDBEntry and the bool, both
    // non-const references. The stub sets neither, and a caller that catches the error must not
    // read a result from them.
    void ExecuteMethodBody(const platform::hart::IDDDataModel::KernelPtr&,
                           const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                           platform::hart::WorkerDBEntry&, bool&) override {
        notImplemented("IDDDataModel.ExecuteMethodBody");
    }
    // Has the same parameters as ComputeMethodAttrs. Overriding that one does not cover this call,
    // which still raises when code asks for the validity alone.
    bool ComputeMethodValidity(const platform::hart::IDDDataModel::KernelPtr&,
                               const platform::hart::IDDDataModel::ComponentsPtr&,
                               const std::string&, platform::hart::DDMethod&) override {
        notImplemented("IDDDataModel.ComputeMethodValidity");
    }
    // ComputeVarAttrs, ComputeVarType and ComputeVarValidity share one signature, so the compiler
    // cannot notice two of them swapped. A double for code that works on variables may need all
    // three.
    bool ComputeVarType(const platform::hart::IDDDataModel::KernelPtr&,
                        const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                        platform::hart::DDVariable&) override {
        notImplemented("IDDDataModel.ComputeVarType");
    }
    // Raises instead of treating a variable as valid by default; a test whose variables are simply
    // valid has to say so in an override.
    bool ComputeVarValidity(const platform::hart::IDDDataModel::KernelPtr&,
                            const platform::hart::IDDDataModel::ComponentsPtr&, const std::string&,
                            platform::hart::DDVariable&) override {
        notImplemented("IDDDataModel.ComputeVarValidity");
    }
};

} // namespace testsupport
