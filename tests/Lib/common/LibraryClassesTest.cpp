// The public classes of the business-object library: each is created by its ProgID and offers the
// interface its callers cast it to, and the library registers no other class.
#include "Lib/builtins/CDDBuiltinLib.h"
#include "Lib/comm/CDDCommEmulCallBack.h"
#include "Lib/comm/CDDCommEmulatorData.h"
#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/CIniCollection.h"
#include "Lib/common/LibraryInfo.h"
#include "Lib/common/Tools.h"
#include "Lib/common/clsFDT12PersistData.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/dtm/clsFDT12BusinessObject.h"
#include "Lib/fdtxml/clsFDT12Channel.h"
#include "Lib/kernel/CEmptyErrorHandler.h"
#include "Lib/kernel/CFDTDataModel.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/CSecureKernel.h"
#include "Lib/kernel/clsFdtDialogProvider.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/ScopedDispatcher.h"
#include "platform/async/VirtualClock.h"
#include "platform/com/ClassRegistry.h"
#include "platform/emul/CommCallback.h"
#include "platform/emul/CommunicationData.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/hart/IDDBuiltinLib2.h"
#include "platform/hart/IDDKernel2.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::com::ObjectPtr;

// Tells whether an object offers the interface I. The dynamic cast gives null when the object's
// real type does not derive from I, and also when the object itself is null, so a creation that
// came back empty counts as a failed row instead of crashing. An instantiation has the signature
// of the table's `offers`, which lets a row name it directly.
template <class I> bool is(const ObjectPtr& object) {
    return std::dynamic_pointer_cast<I>(object) != nullptr;
}

// Walks one table twice over: first to create the class of a row and question it, then to compare
// the rows with what the registry reports.
TEST(LibraryClasses, EachIsCreatedByItsProgIdWithTheInterfaceItsCallersUse) {
    // The DTM starts its job engine's timer when it is made.
    platform::async::VirtualClock clock;
    // Locals are destroyed in reverse order, so `installed` ends before the dispatcher it was
    // given, and the dispatcher before its clock. Keep the three declarations in this order and
    // ahead of the first creation.
    platform::async::Dispatcher dispatcher(clock);
    platform::async::ScopedDispatcher installed(dispatcher);
    // The order of the rows matters, because the last check compares it with the order in which
    // the registry lists its ProgIDs. A new class of the library needs a row at its place in that
    // order.
    const struct {
        std::string progId;
        std::function<bool(const ObjectPtr&)> offers;
    } classes[] = {
        {std::string(lib::CDDBuiltinLib::ProgID),
         [](const ObjectPtr& o) {
             return is<platform::hart::IDDBuiltinLib>(o) && is<platform::hart::IDDBuiltinLib2>(o);
         }},
        {std::string(lib::CDDCommEmulatorData::ProgID), is<platform::emul::CommunicationData>},
        {std::string(lib::CDDCommEmulCallBack::ProgID), is<platform::emul::CommCallback>},
        {std::string(lib::CDDCommWrapper::ProgID), is<platform::hart::IDDCommWrapper>},
        {std::string(lib::CDDComponents::ProgID), is<platform::hart::IDDComponents>},
        {std::string(lib::CDDSiStorManager::ProgID), is<lib::CDDSiStorManager>},
        {std::string(lib::CEmptyErrorHandler::ProgID), is<platform::hart::IDDErrorHandler>},
        {std::string(lib::CFDTDataModel::ProgID), is<platform::hart::IDDDataModel>},
        {std::string(lib::ProgID_CHARTKernel),
         [](const ObjectPtr& o) {
             return is<platform::hart::IDDKernel>(o) && is<platform::hart::IDDKernel2>(o);
         }},
        {std::string(lib::CIniCollection::ProgID), is<lib::_CIniCollection>},
        {std::string(lib::clsFDT12BusinessObject::ProgID),
         [](const ObjectPtr& o) {
             // The same object has to answer to all four interfaces; a single missing one fails
             // the row.
             return is<platform::fdt::IDtm>(o) && is<lib::IFdtModelProvider>(o) &&
                    is<lib::JobEngineOwner>(o) && is<lib::BusinessObjectLink>(o);
         }},
        {std::string(lib::clsFDT12Channel::ProgID), is<platform::fdt::IFdtChannel>},
        {std::string(lib::clsFDT12PersistData::ProgID), is<platform::com::Persistable>},
        {std::string(lib::clsFdtDialogProvider::ProgID), is<platform::hart::IDDDTMGUI>},
        {std::string(lib::clsSecureKernel::ProgID), is<platform::hart::IDDKernel>},
        {std::string(lib::CSecureKernel::ProgID), is<platform::hart::IDDKernel>},
        {std::string(lib::Tools::ProgID), is<lib::_Tools>},
    };
    std::vector<std::string> expected;
    for (const auto& c : classes) {
        SCOPED_TRACE(c.progId);
        const auto first = platform::com::CreateObject(c.progId);
        EXPECT_TRUE(c.offers(first));
        // `first` is still held here, so a second object cannot reuse its address and unequal
        // pointers really mean two objects.
        EXPECT_NE(platform::com::CreateObject(c.progId), first) << "each creation a new object";
        expected.push_back(c.progId);
    }

    std::vector<std::string> registered;
    // The dot closes the library name, so a ProgID of another library whose name merely starts the
    // same way is left out.
    const std::string prefix = lib::LibraryInfo::name() + ".";
    for (const auto& progId : platform::com::registeredProgIds())
        if (progId.starts_with(prefix))
            registered.push_back(progId);
    // Vectors are equal only with the same elements in the same order. An unlisted class makes
    // `registered` longer, a listed ProgID outside the prefix makes `expected` longer, and two
    // swapped rows fail as well.
    EXPECT_EQ(registered, expected) << "a class of the library that is not in this table";
}

} // namespace
