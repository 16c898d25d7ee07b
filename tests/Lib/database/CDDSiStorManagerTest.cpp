// The single-storage manager linking an offline and an online component set of the sample DD.
#include "Lib/database/CDDSiStorManager.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/QuietChannel.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleDD.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/VirtualTimeTest.h"

#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDKernel.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using namespace platform::hart;
using platform::com::Variant;

// The fixture registers its channel under this name and each DataSet passes the same name to
// SetCommWrapperClass, so the two uses have to stay equal.
constexpr const char* kChannelClass = "SiStorTest.CommWrapper";
// The manager answers true for kShared and false for kPlain; the copy tests rely on that
// difference.
const DDObjectRef kShared("TSYsingleStorage_expert_view", DDObjectKind::Variable);
const DDObjectRef kPlain("message", DDObjectKind::Variable);

/// One data set of the instance, with a recording control on its GUI bridge.
struct DataSet {
    std::shared_ptr<lib::CDDComponents> set = std::make_shared<lib::CDDComponents>();
    std::shared_ptr<testsupport::RecordingGuiBridge> shown =
        std::make_shared<testsupport::RecordingGuiBridge>();

    // The classes are named before Initialize. The role is set on the database obtained from the
    // set, and the link later reports that role as the access mode of each copy. The recording
    // control is registered last, so it sees nothing from Initialize itself.
    explicit DataSet(std::int32_t role) {
        set->SetDataModelClass("SamplePT7.DDDataModel");
        set->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        set->SetCommWrapperClass(kChannelClass);
        set->Initialize(true);
        db()->SetDataSetRole(role);
        gui()->RegisterCtrl(shown);
    }
    // Undoes the links before the set ends: the control leaves the bridge and the database lets go
    // of the single-storage link, and only then is the set terminated.
    ~DataSet() {
        gui()->UnregisterCtrl(nullptr);
        db()->SetSingleStorageManager(nullptr);
        set->PrepareTermination();
    }
    std::shared_ptr<lib::CDDWorkerDB> db() const {
        return std::dynamic_pointer_cast<lib::CDDWorkerDB>(set->DDWorkerDB());
    }
    std::shared_ptr<lib::CDDDTMGUI> gui() const {
        return std::dynamic_pointer_cast<lib::CDDDTMGUI>(set->DDGUI());
    }
    // Reads the database of this set directly, without the manager, so a value found here really
    // has arrived in this set.
    Variant value(const DDObjectRef& definition) const {
        return db()->ReadObject(definition)->MakeVariable().Value();
    }
    // Compares names exactly, including case, against everything recorded since shownObjects was
    // last cleared.
    bool wasShown(const std::string& name) const {
        return std::find(shown->shownObjects.begin(), shown->shownObjects.end(), name) !=
               shown->shownObjects.end();
    }
};

/// Hands every call on to the manager, counting the copies.
class CountingLink : public lib::SingleStorageLink {
public:
    explicit CountingLink(std::shared_ptr<lib::CDDSiStorManager> manager)
        : m_manager(std::move(manager)) {}
    bool IsSingleStorageObject(const DDObjectRef& definition) override {
        return m_manager->IsSingleStorageObject(definition);
    }
    // The mode is noted before the call is handed on, so a copy is counted even when the manager
    // throws.
    void Update(std::int32_t accessMode, const WorkerDBEntry& entry) override {
        fromSets.push_back(accessMode);
        m_manager->Update(accessMode, entry);
    }
    std::vector<std::int32_t> fromSets; ///< the access mode of every copy, in order

private:
    std::shared_ptr<lib::CDDSiStorManager> m_manager;
};

class CDDSiStorManagerTest : public testsupport::VirtualTimeTest {
protected:
    // The manager gets both sets before either database can call it through the link. The shown
    // objects are cleared last, so a test sees only what it causes itself.
    CDDSiStorManagerTest() {
        manager->Initialize(offline.set, online.set);
        offline.db()->SetSingleStorageManager(link);
        online.db()->SetSingleStorageManager(link);
        offline.shown->shownObjects.clear();
        online.shown->shownObjects.clear();
    }
    // Runs before the members are destroyed, so the manager lets go of the sets while both still
    // exist.
    ~CDDSiStorManagerTest() override { manager->DisConnect(); }

    // Members are built in the order of declaration and destroyed in reverse. Both registrations
    // therefore have to stand above the data sets, whose constructors initialize sets from the
    // registered classes and whose destructors terminate them.
    testsupport::SampleDDRegistry registry;
    testsupport::ScopedClassRegistration channel{
        kChannelClass, [] {
            return platform::com::ObjectPtr(
                std::make_shared<testsupport::QuietChannel>(/*emulating=*/true));
        }};
    DataSet offline{lib::kOfflineDataSet};
    DataSet online{lib::kOnlineDataSet};
    std::shared_ptr<lib::CDDSiStorManager> manager = std::make_shared<lib::CDDSiStorManager>();
    std::shared_ptr<CountingLink> link = std::make_shared<CountingLink>(manager);
};

TEST_F(CDDSiStorManagerTest, AValueWrittenInEitherSetShowsInTheOther) {
    struct Case {
        const char* from;
        DataSet* writer;
        DataSet* other;
        std::int32_t role;
        std::int32_t value;
    };
    // The values 1, 0, 1 alternate, so from the second case on the value left by the case before
    // cannot satisfy the checks. The third case writes online again after a copy has gone the
    // other way.
    for (const auto& c : {Case{"online", &online, &offline, lib::kOnlineDataSet, 1},
                          Case{"offline", &offline, &online, lib::kOfflineDataSet, 0},
                          Case{"online again", &online, &offline, lib::kOnlineDataSet, 1}}) {
        SCOPED_TRACE(c.from);
        c.other->shown->shownObjects.clear();
        link->fromSets.clear();
        c.writer->set->DDKernel()->WriteVariable(kShared, Variant(c.value));

        EXPECT_EQ(c.other->value(kShared).toInt32(), c.value);
        EXPECT_EQ(c.writer->value(kShared).toInt32(), c.value);
        EXPECT_TRUE(c.other->wasShown(kShared.Name()));
        // Every copy leaves the writing set; none is handed back to it.
        ASSERT_FALSE(link->fromSets.empty());
        // Each also accepts an empty list, which is why the list is first asserted to be
        // non-empty. A copy sent back after an online write would carry the offline role and fail
        // here.
        EXPECT_THAT(link->fromSets, ::testing::Each(c.role));
    }
}

TEST_F(CDDSiStorManagerTest, OtherVariablesStayInTheirOwnSet) {
    const auto before = offline.value(kPlain);
    online.db()->WriteValue(kPlain, Variant(std::string("ONLINE ONLY")));
    EXPECT_EQ(offline.value(kPlain), before);
    EXPECT_FALSE(offline.wasShown(kPlain.Name()));
}

TEST_F(CDDSiStorManagerTest, KnowsTheSingleStorageVariablesOfTheDD) {
    const struct {
        DDObjectRef definition;
        bool answer;
    } cases[] = {
        {kShared, true},
        {DDObjectRef("tsysinglestorage_EXPERT_VIEW", DDObjectKind::Variable), true},
        {DDObjectRef("__TSY__TSYsingleStorage_RECONNECTRETRYNO", DDObjectKind::Variable), true},
        {kPlain, false},
        {DDObjectRef("", DDObjectKind::Variable), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition.Name());
        EXPECT_EQ(manager->IsSingleStorageObject(c.definition), c.answer);
    }
    // Three of the names above are accepted, but the first two differ only in case and mean one
    // variable, which leaves 2.
    EXPECT_EQ(manager->SingleStorageItems().count(), 2);
}

TEST_F(CDDSiStorManagerTest, WritesAndReadsEitherSetByAccessMode) {
    const DDObjectRef log("hook_call_log", DDObjectKind::Variable); // local: no device write
    manager->WriteVariableValue(1, log, Variant(std::string("BY MODE 1")));
    manager->WriteVariableValue(0, log, Variant(std::string("BY MODE 0")));
    // Mode 2 writes to neither set: the reads below still find the texts of modes 1 and 0. Reading
    // is more lenient, as mode 7 gives the same set as mode 1.
    manager->WriteVariableValue(2, log, Variant(std::string("BY MODE 2")));

    EXPECT_EQ(manager->ReadObject(1, log)->MakeVariable().Value().toString(), "BY MODE 1");
    EXPECT_EQ(manager->ReadObject(7, log)->MakeVariable().Value().toString(), "BY MODE 1");
    EXPECT_EQ(manager->ReadObject(0, log)->MakeVariable().Value().toString(), "BY MODE 0");
}

TEST_F(CDDSiStorManagerTest, UploadVariableValueReachesBothSetsAndIgnoresOtherObjects) {
    manager->UploadVariableValue(kShared, Variant(1));
    EXPECT_EQ(offline.value(kShared).toInt32(), 1);
    EXPECT_EQ(online.value(kShared).toInt32(), 1);

    // Taken after the shared upload, so that its changes do not count. An unchanged counter then
    // shows that neither a menu's name asked for as a variable nor an unknown name wrote anything
    // to the offline database.
    const auto counter = offline.db()->ChangeCounter();
    manager->UploadVariableValue(DDObjectRef("upload_variables", DDObjectKind::Variable),
                                 Variant(1));
    manager->UploadVariableValue(DDObjectRef("no_such_variable", DDObjectKind::Variable),
                                 Variant(1));
    EXPECT_EQ(offline.db()->ChangeCounter(), counter);
}

TEST_F(CDDSiStorManagerTest, UnlinkedManagerRefusesToCopy) {
    // The fixture's destructor disconnects once more, so DisConnect has to bear a second call.
    manager->DisConnect();
    EXPECT_FALSE(manager->IsSingleStorageObject(kShared));
    // The entry comes straight from the online database, so the error can only arise in the
    // manager. The query above answers false instead of throwing.
    EXPECT_THAT([&] { manager->Update(1, *online.db()->ReadObject(kShared)); },
                testsupport::throwsComError(platform::com::E_POINTER));
    EXPECT_THAT([&] { manager->ReadObject(0, kShared); },
                testsupport::throwsComError(platform::com::E_POINTER));
}

} // namespace
