/*
 * Checks how a component set creates its parts by class name, wires them to itself, serves them
 * and ends them again. Doubles are registered under the names the set asks for, and most of them
 * write into one shared log, so the order of steps across different parts can be compared as a
 * single list. Parts refer back to the set, so a test that has built one calls PrepareTermination
 * to break these cycles. Weak pointers to the made parts show whether they really ended.
 * Optimisation data come from a file in a temporary folder that the information double reports.
 */
#include "Lib/database/CDDComponents.h"

#include "Lib/database/CDDWorkerDB.h"
#include "Lib/kernel/CHARTKernel.h"
#include "Lib/kernel/CSecureKernel.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/StubBuiltinLib.h"
#include "tests/support/StubCommWrapper.h"
#include "tests/support/StubKernel.h"
#include "tests/support/TempDir.h"

#include "platform/hart/KernelInformation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>

namespace {

using lib::CDDComponents;
using platform::com::ObjectPtr;
using namespace platform::hart;
using Log = std::vector<std::string>;

// Reduces the reference to two words, so the log tells wiring ("set") from clearing ("none")
// without naming an object.
std::string modelText(const std::shared_ptr<IDDComponents>& model) {
    return model ? "set" : "none";
}

// Doubles of the parts; each writes what the set does with it into one shared log.

/// The library's kernel, with the set's calls on it logged; it loads no DD.
class LoggingKernel : public lib::CHARTKernel {
public:
    // The log is held by reference and belongs to the fixture, so a part must not be used after
    // the fixture has gone.
    explicit LoggingKernel(Log& log) : m_log(log) {}
    // Logs first and then passes the call on, so the kernel is really bound to the set and serves
    // it as usual.
    void SetComponentModel(const std::shared_ptr<IDDComponents>& model) override {
        m_log.push_back("kernel.ComponentModel " + modelText(model));
        CHARTKernel::SetComponentModel(model);
    }
    // Deliberately not passed on: the fixture registers no class under the data model's name, so
    // there is no DD to load. The log entry alone shows when the set would have loaded it.
    void InitializeDB(const std::string& dataModelClass) override {
        m_log.push_back("kernel.InitializeDB " + dataModelClass);
    }

private:
    Log& m_log;
};

// Describes a DD called TestDD whose files lie in the fixture's temporary folder. Only the
// question for a menu name is logged, and it can be made to fail.
class LoggingInformation : public KernelInformation {
public:
    LoggingInformation(Log& log, std::string folder) : m_log(log), m_folder(std::move(folder)) {}
    bool failMenuName = false;
    std::string Vendor() override { return {}; }
    std::string Name() override { return "TestDD"; }
    std::string Description() override { return {}; }
    std::string HelpFile() override { return {}; }
    std::string Version() override { return "1.0.0"; }
    std::string DDFolder() override { return m_folder; }
    std::string DDFileName() override { return "TestDD.fms"; }
    // The request is logged before the failure is raised, so the log shows it in both cases.
    std::string MenuName(std::int32_t number) override {
        m_log.push_back("information.MenuName " + std::to_string(number));
        if (failMenuName)
            throw platform::com::ComError(platform::com::E_FAIL, "TestDD", "no menus");
        return "upload_menu";
    }
    std::string ManufacturerPicture() override { return {}; }
    std::string DevicePicture() override { return {}; }

private:
    Log& m_log;
    std::string m_folder;
};

/// The real worker database, with the set's calls on it logged.
class LoggingWorkerDB : public lib::CDDWorkerDB {
public:
    explicit LoggingWorkerDB(Log& log) : m_log(log) {}
    void SetComponentModel(const std::shared_ptr<IDDComponents>& model) override {
        m_log.push_back("workerDB.ComponentModel " + modelText(model));
        CDDWorkerDB::SetComponentModel(model);
    }
    // An empty definition means every variable and is logged as "all"; the set uses this form once
    // the DD is loaded.
    void SetVariableAvailable(const std::optional<DDObjectRef>& definition, bool value) override {
        m_log.push_back(std::string("workerDB.SetVariableAvailable ") +
                        (definition ? definition->Name() : "all") + (value ? " true" : " false"));
        CDDWorkerDB::SetVariableAvailable(definition, value);
    }

private:
    Log& m_log;
};

class LoggingGui : public testsupport::RecordingGuiBridge {
public:
    explicit LoggingGui(Log& log) : m_log(log) {}
    void SetComponentModel(const std::shared_ptr<IDDComponents>& model) override {
        m_log.push_back("gui.ComponentModel " + modelText(model));
        RecordingGuiBridge::SetComponentModel(model);
    }

private:
    Log& m_log;
};

// Holds the set through a shared pointer, and the set holds the channel. This cycle lasts until
// the set passes a null model, so forgetting that step on termination would show as a set that
// never ends.
class LoggingComm : public testsupport::StubCommWrapper {
public:
    explicit LoggingComm(Log& log) : m_log(log) {}
    void SetComponentModel(const std::shared_ptr<IDDComponents>& model) override {
        m_log.push_back("comm.ComponentModel " + modelText(model));
        m_model = model;
    }
    std::shared_ptr<IDDComponents> ComponentModel() override { return m_model; }
    void Initialize() override { m_log.push_back("comm.Initialize"); }
    // Answers true, so the log shows whether the set writes back the value it has read:
    // "comm.SetEmulate true" right after "comm.Emulate".
    bool Emulate() override {
        m_log.push_back("comm.Emulate");
        return true;
    }
    void SetEmulate(bool emulate) override {
        m_log.push_back(std::string("comm.SetEmulate ") + (emulate ? "true" : "false"));
    }

private:
    Log& m_log;
    std::shared_ptr<IDDComponents> m_model;
};

// Keeps only a weak reference to the set, so an object a test still holds does not keep the set
// alive.
class BoundBuiltinLib : public testsupport::StubBuiltinLib {
public:
    void SetComponentModel(const std::shared_ptr<IDDComponents>& model) override {
        m_model = model;
    }
    std::shared_ptr<IDDComponents> ComponentModel() override { return m_model.lock(); }
    // Joins the object's name and the method into one text. An entry without a definition name
    // leaves the part before the slash empty, as in "/trim".
    void Initialize(const WorkerDBEntry& object, const std::string& methodName) override {
        initialisedFor = object.ObjectDefinition().Name() + "/" + methodName;
    }
    std::string initialisedFor;

private:
    std::weak_ptr<IDDComponents> m_model;
};

constexpr const char* kCommClass = "CompSetTest.CommWrapper";

/// A set whose parts are all doubles registered under the ProgIDs the set uses, each creation
/// logged; the made parts are kept weakly, so a test can tell that they ended.
class CDDComponentsTest : public ::testing::Test {
protected:
    // Sets the class names only. Initialize is left to each test, because the optimisation file
    // and the information double have to be prepared before it.
    CDDComponentsTest() {
        set->SetDataModelClass("TestDD.DDDataModel");
        set->SetCommWrapperClass(kCommClass);
    }

    // Must be called before Initialize, which reads the file. An empty text is enough for tests
    // that do not care about the contents; without a file the set traces a problem.
    void writeOptData(const std::string& text) {
        testsupport::writeFile(folder / "TestDD" / "OptData.Ini", text);
    }

    /// The parts made so far that are still alive.
    std::vector<std::string> liveParts() const {
        // A part that was never created counts as not alive as well, so an empty list alone does
        // not prove that anything was built.
        std::vector<std::string> live;
        if (!kernel.expired())
            live.push_back("kernel");
        if (!guard.expired())
            live.push_back("guard");
        if (!workerDB.expired())
            live.push_back("workerDB");
        if (!gui.expired())
            live.push_back("gui");
        if (!comm.expired())
            live.push_back("comm");
        return live;
    }

    // The order of these members matters: the information double below takes the log and the
    // folder text, so both must be initialised before it.
    Log log;
    std::filesystem::path folder = testsupport::makeTempDir("compset");
    std::string folderText = folder.string();
    std::shared_ptr<LoggingInformation> information =
        std::make_shared<LoggingInformation>(log, folderText);
    // Filled by the factories below. They are weak so that the set, and not the fixture, decides
    // how long a part lives.
    std::weak_ptr<LoggingKernel> kernel;
    std::weak_ptr<lib::CSecureKernel> guard;
    std::weak_ptr<LoggingWorkerDB> workerDB;
    std::weak_ptr<LoggingGui> gui;
    std::weak_ptr<LoggingComm> comm;
    // Built by a lambda so that the registrations can be a member initialised in one step. A list
    // constructs each entry in place and never moves it when more are added. The factories capture
    // the fixture and fill its log and weak pointers when the set creates a part.
    std::list<testsupport::ScopedClassRegistration> registrations = [this] {
        std::list<testsupport::ScopedClassRegistration> list;
        list.emplace_back("TSYHKV_H__301Lib.CHARTKernel", [this]() -> ObjectPtr {
            log.push_back("create kernel");
            auto made = std::make_shared<LoggingKernel>(log);
            kernel = made;
            return made;
        });
        // The guard is the library's plain class, so its creation is the one step logged for it;
        // its wiring and clearing do not appear in the expected logs.
        list.emplace_back("TSYHKV_H__301Lib.CSecureKernel", [this]() -> ObjectPtr {
            log.push_back("create guard");
            auto made = std::make_shared<lib::CSecureKernel>();
            guard = made;
            return made;
        });
        // Hands out the same object each time, unlike the other factories. A test can therefore
        // change its behaviour before the set asks for it and compare the pointer afterwards.
        list.emplace_back("TestDD.KernelInformation", [this]() -> ObjectPtr {
            log.push_back("create information");
            return information;
        });
        list.emplace_back("TSYHKV_H__301Lib.CDDWorkerDB", [this]() -> ObjectPtr {
            log.push_back("create workerDB");
            auto made = std::make_shared<LoggingWorkerDB>(log);
            workerDB = made;
            return made;
        });
        list.emplace_back("TSYHKV_H__301Lib.CDDDTMGUI", [this]() -> ObjectPtr {
            log.push_back("create gui");
            auto made = std::make_shared<LoggingGui>(log);
            gui = made;
            return made;
        });
        list.emplace_back(kCommClass, [this]() -> ObjectPtr {
            log.push_back("create comm");
            auto made = std::make_shared<LoggingComm>(log);
            comm = made;
            return made;
        });
        // Not logged, and each creation yields a new object, which lets a test see that every
        // request gets its own.
        list.emplace_back("TSYHKV_H__301Lib.CDDBuiltinLib",
                          [] { return ObjectPtr(std::make_shared<BoundBuiltinLib>()); });
        return list;
    }();
    // Declared last so that it is destroyed first, before the registrations, the log and the
    // information it uses.
    std::shared_ptr<CDDComponents> set = std::make_shared<CDDComponents>();
};

TEST_F(CDDComponentsTest, BuildsAndWiresItsPartsInOrder) {
    // Gives one static object and one array command, so the checks below can tell that both
    // sections were read.
    writeOptData("[STATICOBJECTS]\nx\n[ARRAYCOMMANDS]\nread_line#0:lines,line_index\n");
    set->Initialize(true);
    // Each logging part gets its model right after its creation, before the next part is made. The
    // DD is loaded only when the last part, the channel, is in place. Variables are marked
    // unavailable after loading, since before that there are none to mark, and the channel is
    // initialised after that.
    EXPECT_EQ(
        log,
        (Log{"create kernel", "kernel.ComponentModel set", "create guard", "create information",
             "create workerDB", "workerDB.ComponentModel set", "create gui",
             "gui.ComponentModel set", "create comm", "comm.ComponentModel set",
             "kernel.InitializeDB TestDD.DDDataModel", "workerDB.SetVariableAvailable all false",
             "create information", // the default data look the DD up again
             "comm.Initialize", "comm.Emulate", "comm.SetEmulate true", "information.MenuName 1"}));
    EXPECT_EQ(kernel.lock()->ArrayCommands()->count(), 1);
    // An empty trace list means that the optimisation data were read without a complaint.
    EXPECT_TRUE(gui.lock()->traceLog->empty());
    EXPECT_TRUE(workerDB.lock()->StaticObjectsList()->contains("x"));
    // Needed at the end of a test that has built a set: the channel double and the set hold each
    // other and would otherwise outlive the fixture, with references into a log that is gone.
    set->PrepareTermination();
}

TEST_F(CDDComponentsTest, ServesEveryPartThroughBothInterfaces) {
    writeOptData("");
    set->Initialize(true);
    // The same object seen through its interface. The bridge and the channel have a second
    // accessor on the class itself, and both ways must lead to the same part.
    IDDComponents& components = *set;
    EXPECT_EQ(components.DDKernel(), kernel.lock());
    EXPECT_EQ(components.DDKernelExtension(), guard.lock());
    // The guard writes no log, so its wiring is checked here by asking it for its model.
    EXPECT_EQ(guard.lock()->ComponentModel(), set);
    EXPECT_EQ(components.KernelInformation(), information);
    EXPECT_EQ(components.DDWorkerDB(), workerDB.lock());
    EXPECT_EQ(components.DDGUI(), gui.lock());
    EXPECT_EQ(set->DDDTMGUI(), gui.lock());
    EXPECT_EQ(components.HARTComm(), comm.lock());
    EXPECT_EQ(set->HARTCommWrapper(), comm.lock());
    EXPECT_EQ(set->DDBuitlinLibName(), "TSYHKV_H__301Lib.CDDBuiltinLib");
    EXPECT_EQ(set->UpDownloadMenuName(), "upload_menu");

    // Unlike the other parts, a builtin library is made anew for each call, for one object and one
    // method. Both instances are bound to the set.
    const auto first = components.DDBuiltinLib(WorkerDBEntry(), "reset");
    const auto second = components.DDBuiltinLib(WorkerDBEntry(), "trim");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ComponentModel(), set);
    EXPECT_EQ(second->ComponentModel(), set);
    EXPECT_EQ(std::dynamic_pointer_cast<BoundBuiltinLib>(second)->initialisedFor, "/trim");
    set->PrepareTermination();
}

TEST_F(CDDComponentsTest, WithoutGuardTheKernelIsTheGuardedEntry) {
    writeOptData("");
    set->Initialize(false);
    // With false no guard is created, and callers that ask for the guarded kernel get the kernel
    // itself, so they need no special case.
    EXPECT_EQ(set->DDKernelExtension(), set->DDKernel());
    EXPECT_EQ(std::count(log.begin(), log.end(), "create guard"), 0);
    log.clear();
    set->PrepareTermination();
    // The kernel fills two places here, its own and that of the guard, and each is cleared, so the
    // same object is told twice. With a guard there is a single entry.
    EXPECT_EQ(std::count(log.begin(), log.end(), "kernel.ComponentModel none"), 2);
}

TEST_F(CDDComponentsTest, TerminationClearsBackReferencesThenEndsThePartsOnce) {
    writeOptData("");
    set->Initialize(true);
    log.clear();
    set->PrepareTermination();
    // The parts are told to forget the set while they still exist, the bridge first and the
    // channel last. The guard is cleared too but does not log.
    EXPECT_EQ(log, (Log{"gui.ComponentModel none", "kernel.ComponentModel none",
                        "workerDB.ComponentModel none", "comm.ComponentModel none"}));
    EXPECT_TRUE(liveParts().empty());
    EXPECT_EQ(set->DDKernel(), nullptr);
    EXPECT_EQ(set->DDKernelExtension(), nullptr);
    EXPECT_EQ(set->DDWorkerDB(), nullptr);
    EXPECT_EQ(set->DDGUI(), nullptr);
    EXPECT_EQ(set->HARTComm(), nullptr);
    // Termination ends the parts but keeps the information and the configured class names, so they
    // can still be asked for afterwards.
    EXPECT_EQ(set->KernelInformation(), information);
    EXPECT_EQ(set->DataModelClass(), "TestDD.DDDataModel");

    // A second termination finds no parts left, so it must neither raise an error nor touch
    // anything, which the empty log confirms.
    log.clear();
    EXPECT_NO_THROW(set->PrepareTermination());
    EXPECT_TRUE(log.empty());
    const std::weak_ptr<CDDComponents> ended = set;
    set.reset();
    EXPECT_TRUE(ended.expired()) << "no part keeps the set alive";
}

TEST_F(CDDComponentsTest, ChannelThatCannotBeCreatedFailsTheSetAndTerminationStillEndsTheRest) {
    // The channel is the last part to be created, so an unusable name stops Initialize when the
    // others already exist. The set is then half built, and termination has to cope with the
    // channel that is missing.
    set->SetCommWrapperClass("");
    EXPECT_THAT([&] { set->Initialize(true); },
                testsupport::throwsComError(platform::com::kCannotCreateObject));
    EXPECT_TRUE(set->DDKernel());
    EXPECT_TRUE(set->DDGUI());
    EXPECT_FALSE(set->HARTComm());
    set->PrepareTermination();
    EXPECT_TRUE(liveParts().empty());
}

TEST_F(CDDComponentsTest, MissingMenuNameKeepsTheHostUploadMenu) {
    writeOptData("");
    // Makes the information raise a ComError when asked for a menu name. Initialize must absorb it
    // and fall back to the library's own menu name.
    information->failMenuName = true;
    set->Initialize(true);
    EXPECT_EQ(set->UpDownloadMenuName(), "__TSY__upload_variables");
    set->PrepareTermination();
}

TEST_F(CDDComponentsTest, OptimisationProblemsAreTracedOnceAndInitializeCompletes) {
    // No optimisation file has been written, so reading it fails. That is reported through the
    // bridge as a single trace and must not stop the set from being built.
    set->Initialize(true);
    const auto traces = *gui.lock()->traceLog;
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].member, "TraceText");
    EXPECT_EQ(traces[0].level, -1);
    EXPECT_THAT(traces[0].text, ::testing::StartsWith("Errors reading optimization data: \r\n"
                                                      "COptDataReader - "));
    EXPECT_EQ(set->UpDownloadMenuName(), "upload_menu") << "the steps before it all ran";
    set->PrepareTermination();
}

// The part before the first dot names the DD, and ".KernelInformation" is added to it.
// "A.B.DDDataModel" therefore gives "A.KernelInformation", a name without a dot is used whole, and
// an empty name leaves just the suffix.
TEST(CDDComponents, InformationClassFollowsTheDataModelClass) {
    const struct {
        const char* dataModel;
        const char* information;
    } cases[] = {
        {"SamplePT7.DDDataModel", "SamplePT7.KernelInformation"},
        {"SamplePT7", "SamplePT7.KernelInformation"},
        {"A.B.DDDataModel", "A.KernelInformation"},
        {"", ".KernelInformation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataModel);
        EXPECT_EQ(CDDComponents::KernelInformationClass(c.dataModel), c.information);
    }
}

// A new set already knows its kernel and guard classes, but the data model and channel names are
// empty and must be set before Initialize. The name of the builtin library is empty as well and is
// filled in by Initialize, as the test of the interfaces shows.
TEST(CDDComponents, IsCreatableByItsProgIDWithItsStartValues) {
    const auto set = std::dynamic_pointer_cast<CDDComponents>(
        platform::com::CreateObject("TSYHKV_H__301Lib.CDDComponents"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->KernelClass(), "TSYHKV_H__301Lib.CHARTKernel");
    EXPECT_EQ(set->KernelExtensionClass(), "TSYHKV_H__301Lib.CSecureKernel");
    EXPECT_EQ(set->CommWrapperClass(), "");
    EXPECT_EQ(set->DataModelClass(), "");
    EXPECT_EQ(set->UpDownloadMenuName(), "");
    EXPECT_FALSE(set->IsSynchronized());
    EXPECT_EQ(set->DDBuitlinLibName(), "");
    EXPECT_EQ(set->DDKernel(), nullptr);
    EXPECT_EQ(set->KernelInformation(), nullptr);
}

} // namespace
