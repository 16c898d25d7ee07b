/*
 * Checks how start values from a default file reach the worker database, and how method snapshots
 * are put back or kept. DefaultDataTest fills a database with variables at 9.0, marks them
 * unavailable and registers an information object that leads the database to a temporary folder.
 * InitDefaultData then reads the text found there, and LoadDefaultSection lays a further section
 * over it, so a variable still at 9.0 and unavailable was not reached. The snapshot tests need no
 * file: they take copies, write, and then end the run with RestoreSnapshots or CommitSnapshots.
 * The last test repeats the default steps with the sample device's own data model.
 */
#include "tests/Lib/database/WorkerDBTestSet.h"

#include "platform/com/ClassRegistry.h"
#include "platform/hart/DDObjectCollection.h"
#include "tests/support/SampleDD.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

using namespace workerdbtest;
using ::testing::ElementsAre;

namespace {

constexpr const char* kInformationProgId = "WorkerDBTestDD.KernelInformation";

// gain stands in both sections with different numbers, 2.5 and 7.5, so a test can tell which
// section was applied last. offset appears only in the second section and has no value, which
// covers the case of an entry that must be skipped.
constexpr const char* kDefaultFile = "[Default]\n"
                                     "burst_mode.TYPE=3\n"
                                     "burst_mode.Value=1\n"
                                     "gain.TYPE=5\n"
                                     "gain.Value=2.5\n"
                                     "__TSY__DynAvailTime.TYPE=3\n"
                                     "__TSY__DynAvailTime.Value=0\n"
                                     "[HART]\n"
                                     "gain.TYPE=5\n"
                                     "gain.Value=7.5\n"
                                     "offset.TYPE=0\n"
                                     "offset.Value=\n";

/// A database filled the way a component set fills it: objects added, every variable marked
/// unavailable; its DD library's information object points at a folder of the test.
class DefaultDataTest : public WorkerDBTest {
protected:
    DefaultDataTest() {
        information->folder = folder.string();
        // The registry is one object for the whole process, so the factory registered before is
        // kept for the destructor. The lambda holds the shared pointer itself, so each object it
        // creates is the same information object that the test can reach as a member.
        m_previous = platform::com::ClassRegistry::instance().registerClass(
            kInformationProgId, [info = information] { return platform::com::ObjectPtr(info); });
        // Value and default both start at 9.0, a number that none of the default texts written by
        // these tests contains. Finding 9.0 afterwards therefore means that the variable was left
        // alone.
        for (const char* name : {"gain", "offset", "burst_mode", "burst_mode_select", "other"})
            add(DDVariableBuilder(name).value(Variant(9.0)).defaultValue(Variant(9.0)));
        add(DDVariableBuilder("__TSY__DynAvailTime", platform::hart::ddvTUnsigned)
                .value(Variant(std::int32_t{10}))
                .local());
        // An empty optional addresses the variables as a whole, so this call has to follow the
        // additions. Starting unavailable lets a test see from the flag alone whether a default
        // was applied.
        db->SetVariableAvailable(std::nullopt, false);
    }
    // Puts the registry back as it was. Without this, the factory would outlive the fixture and
    // hand this test's information object, with its folder, to whichever test asks for the class
    // next.
    ~DefaultDataTest() override {
        auto& registry = platform::com::ClassRegistry::instance();
        if (m_previous)
            registry.registerClass(kInformationProgId, m_previous);
        else
            registry.unregisterClass(kInformationProgId);
    }
    // Has to run before InitDefaultData, which looks in the folder at the time of the call. A test
    // that leaves it out gets the case of a missing file.
    void writeDefaults(const std::string& text = kDefaultFile) {
        testsupport::writeFile(folder / "device.ini", text);
    }

    std::filesystem::path folder = testsupport::makeTempDir("workerdb");
    std::shared_ptr<FakeKernelInformation> information = std::make_shared<FakeKernelInformation>();

private:
    // Empty when no factory was registered before; the destructor then unregisters the class
    // instead of restoring one.
    platform::com::ObjectFactory m_previous;
};

} // namespace

TEST_F(DefaultDataTest, DefaultSectionGivesStartValues) {
    writeDefaults();
    const auto counter = db->ChangeCounter();
    EXPECT_TRUE(db->InitDefaultData("WorkerDBTestDD.DDDataModel"));

    const auto gain = stored("gain");
    EXPECT_EQ(gain.Value(), Variant(2.5));
    EXPECT_EQ(gain.DefaultValue(), Variant(2.5));
    EXPECT_TRUE(gain.Available());
    EXPECT_EQ(stored("burst_mode").DefaultValue(), Variant(std::int32_t{1}));
    EXPECT_TRUE(stored("burst_mode").Available());
    // The file does not name this variable. It still gets a default of 252 next to burst_mode, but
    // stays unavailable, because only its default was set and no start value was read for it.
    EXPECT_EQ(stored("burst_mode_select").DefaultValue(), Variant(std::int32_t{252}));
    EXPECT_FALSE(stored("burst_mode_select").Available());
    EXPECT_FALSE(stored("other").Available());
    // A time of 0 in the file: values never expire.
    EXPECT_EQ(db->DynAvailTime(), -1);
    EXPECT_EQ(stored("other").DynAvailTime(), -1);
    EXPECT_GT(db->ChangeCounter(), counter);

    // The file's default stays the default whatever a stored copy brings along.
    auto copy = db->Object("gain");
    // Tries to overwrite the default through a stored copy. The write is accepted, but the default
    // read back is 2.5 and not 0.0.
    copy.MakeVariable().SetDefaultValue(Variant(0.0));
    db->WriteObject(copy);
    EXPECT_EQ(stored("gain").DefaultValue(), Variant(2.5));
}

TEST_F(DefaultDataTest, ObjectsAddedLaterGetTheirDefaultAsWell) {
    // No variable called late exists yet when this text is read. The database has to remember the
    // entry and apply it on adding, which turns the builder's unavailable 1.0 into an available
    // 4.5.
    writeDefaults("[Default]\nlate.TYPE=5\nlate.Value=4.5\n");
    db->InitDefaultData("WorkerDBTestDD");
    add(DDVariableBuilder("late").value(Variant(1.0)).available(false));
    EXPECT_EQ(stored("late").Value(), Variant(4.5));
    EXPECT_TRUE(stored("late").Available());
    // This text names no availability time, so the 10 of the fixture's time item still holds.
    EXPECT_EQ(stored("late").DynAvailTime(), 10);
}

TEST_F(DefaultDataTest, WithoutADefaultFileOnlyOneChangeIsCounted) {
    // Without the information object nothing is applied; without the file only the fixed
    // burst-mode default.
    const struct {
        const char* name;
        const char* className;
        // 9.0 means that the default was never touched; 252 is the fixed one that is set even
        // without a file.
        Variant burstDefault;
    } cases[] = {{"no such library", "NoSuchLibrary.DDDataModel", Variant(9.0)},
                 {"not a class name", "../../evil;rm.DDDataModel", Variant(9.0)},
                 {"no file", "WorkerDBTestDD.DDDataModel", Variant(std::int32_t{252})}};
    // The rows share one database, so their order matters: the last row changes the default of
    // burst_mode to 252, and a row expecting 9.0 would fail after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto counter = db->ChangeCounter();
        EXPECT_FALSE(db->InitDefaultData(c.className));
        EXPECT_EQ(db->ChangeCounter(), counter + 1);
        EXPECT_EQ(stored("burst_mode").DefaultValue(), c.burstDefault);
        EXPECT_FALSE(stored("burst_mode").Available());
        // The fixed burst-mode default is not entered in this list, so the count is 0 in the last
        // row too.
        EXPECT_EQ(db->DefaultValues().count(), 0);
    }
}

TEST_F(DefaultDataTest, BusCategorySectionAddsItsValues) {
    writeDefaults();
    db->InitDefaultData("WorkerDBTestDD");
    // Goes on top of the values just loaded: gain moves from the 2.5 of the first section to 7.5.
    EXPECT_TRUE(db->LoadDefaultSection(*information, "HART"));
    EXPECT_EQ(stored("gain").Value(), Variant(7.5));
    EXPECT_EQ(stored("offset").Value(), Variant(9.0)); // an empty value is not applied
    EXPECT_FALSE(stored("offset").Available());
    EXPECT_FALSE(db->LoadDefaultSection(*information, "NoSuchSection"));
    EXPECT_EQ(stored("gain").Value(), Variant(7.5)); // applied values stay
}

// ---- method snapshots --------------------------------------------------------------------------

TEST_F(WorkerDBTest, AnAbortedMethodPutsBackWhatItDidNotSend) {
    // The four variables stand for the four states a method can leave behind: changed but not
    // sent, changed and sent, only looked at, and not yet read when the copy is taken.
    add(DDVariableBuilder("changed").value(Variant(1.0)));
    add(DDVariableBuilder("sent").value(Variant(1.0)));
    add(DDVariableBuilder("untouched").value(Variant(1.0)));
    add(DDVariableBuilder("unread").value(Variant(1.0)).available(false));
    for (const char* name : {"changed", "sent", "untouched", "unread"})
        db->SnapshotVariable(var(name));
    EXPECT_EQ(stored("unread").Value(), Variant(7.0)); // read from the device first

    db->WriteValue(var("changed"), Variant(2.0));
    // Were the first copy replaced here, the restore below would bring back 2.0 instead of 1.0.
    db->SnapshotVariable(var("changed")); // a second read keeps the first copy
    db->WriteValue(var("sent"), Variant(3.0));
    // The cleared mark is what tells the restore that the device already has the value. With a
    // list given, such a variable keeps its 3.0.
    db->SetVariableToBeWritten(var("sent"), false); // the method wrote it to the device
    gui.shownObjects.clear();

    lib::CDDWorkerDB::RefCollection touched;
    for (const char* name : {"changed", "sent", "untouched", "unread"})
        touched.add(var(name), name);
    db->RestoreSnapshots(&touched);

    EXPECT_EQ(stored("changed").Value(), Variant(1.0));
    EXPECT_FALSE(stored("changed").ToBeWritten());
    EXPECT_TRUE(stored("changed").Available());
    EXPECT_EQ(stored("sent").Value(), Variant(3.0));
    EXPECT_EQ(db->SnapshotCount(), 0);
    // Both changed variables are shown again, the put-back one also by its restoring write.
    EXPECT_THAT(gui.shownObjects, ElementsAre("changed", "changed", "sent"));
}

TEST_F(WorkerDBTest, ACommittedMethodKeepsItsValues) {
    add(DDVariableBuilder("a").value(Variant(1.0)));
    add(DDVariableBuilder("b").value(Variant(1.0)));
    db->SnapshotVariable(var("a"));
    db->SnapshotVariable(var("b"));
    db->WriteValue(var("a"), Variant(2.0));
    db->WriteValue(var("b"), Variant(2.0));
    gui.shownObjects.clear();

    lib::CDDWorkerDB::RefCollection saved;
    saved.add(var("a"), "a");
    db->CommitSnapshots(&saved);
    EXPECT_EQ(stored("a").Value(), Variant(2.0));
    EXPECT_THAT(gui.shownObjects, ElementsAre("a"));
    EXPECT_EQ(db->SnapshotCount(), 1); // b waits for the end of the run

    // The end of the run without a list puts back every changed variable, sent or not.
    db->SetVariableToBeWritten(var("b"), false);
    // Here the cleared mark does not protect b, unlike in a restore with a list: it returns from
    // 2.0 to 1.0. The committed a has no snapshot left and keeps its 2.0.
    db->RestoreSnapshots(nullptr);
    EXPECT_EQ(stored("a").Value(), Variant(2.0));
    EXPECT_EQ(stored("b").Value(), Variant(1.0));
    EXPECT_EQ(db->SnapshotCount(), 0);
}

TEST_F(WorkerDBTest, CommitWithoutAListShowsAndDropsEverySnapshot) {
    add(DDVariableBuilder("a"));
    add(DDVariableBuilder("b"));
    db->SnapshotVariable(var("a"));
    db->SnapshotVariable(var("b"));
    // Neither variable was written, yet both are shown: without a list the commit goes by the
    // snapshots and not by changes.
    db->CommitSnapshots(nullptr);
    EXPECT_THAT(gui.shownObjects, ElementsAre("a", "b"));
    EXPECT_EQ(db->SnapshotCount(), 0);
    db->RestoreSnapshots(nullptr); // nothing left to do, and no failure
}

// ---- the sample device's DD --------------------------------------------------------------------

TEST(SampleDDDefaults, TheShippedDefaultFileFillsTheSampleDevicesVariables) {
    // Declared first and so destroyed last, after the database and the component set that are used
    // under it.
    const testsupport::SampleDDRegistry registry;
    auto set = std::make_shared<TestComponents>();
    auto db = std::make_shared<lib::CDDWorkerDB>();
    // There is no fixture here, so the database is wired by hand. The set and its kernel both have
    // to hold this same object before the data model fills it.
    set->db = db;
    set->kernel->db = db;
    db->SetComponentModel(set);
    platform::hart::DDObjectCollection commands;
    platform::hart::DDObjectCollection relations;
    testsupport::createSampleDataModel()->InitVariables(set, commands, relations);
    // The host data model's item, which the DD itself does not define.
    db->AddObject(DDVariableBuilder("__TSY__DynAvailTime", platform::hart::ddvTUnsigned)
                      .value(Variant(std::int32_t{10}))
                      .local()
                      .entry());
    // Stops the test if the data model added too little, since the lookups below would then fail
    // for a reason that has nothing to do with defaults.
    ASSERT_GT(db->Count(), 20);
    db->SetVariableAvailable(std::nullopt, false);

    EXPECT_TRUE(db->InitDefaultData("SamplePT7.DDDataModel"));
    // Reads the database anew at each call, so the expectations after a further section see its
    // values and not an earlier copy.
    const auto value = [&](const char* name) { return db->Object(name).MakeVariable(); };
    EXPECT_EQ(value("tag").Value().toString(), "PT-101");
    EXPECT_TRUE(value("tag").Available());
    EXPECT_EQ(value("pressure_unit").Value().toInt32(), 12);
    EXPECT_EQ(db->DynAvailTime(), 5);
    EXPECT_EQ(value("pv_damping").DynAvailTime(), 5);
    EXPECT_EQ(value("burst_mode").Value().toInt32(), 0);
    EXPECT_TRUE(value("burst_mode").Available());
    // The file names the burst command too: a new instance shows the DD's default for it.
    EXPECT_EQ(value("burst_mode_select").DefaultValue().toInt32(), 1);
    EXPECT_TRUE(value("burst_mode_select").Available());

    const auto information = testsupport::createSampleKernelInformation();
    // Two sections are loaded one after the other and both set loop_current_mode, first to 1 and
    // then to 0. The later one wins, while tag keeps the text from the default section.
    EXPECT_TRUE(db->LoadDefaultSection(*information, "036D1498-387B-11D4-86E1-00E0987270B9"));
    EXPECT_EQ(value("loop_current_mode").Value().toInt32(), 1);
    EXPECT_TRUE(db->LoadDefaultSection(*information, "30BB6757-BCFF-4744-8C75-A89E0A4A354C"));
    EXPECT_EQ(value("loop_current_mode").Value().toInt32(), 0);
    EXPECT_EQ(value("tag").Value().toString(), "PT-101"); // the section's empty tag is no value
}
