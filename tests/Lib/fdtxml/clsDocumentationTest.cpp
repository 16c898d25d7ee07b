/*
 * Turns DD menus and variables into documentation XML and checks the text, the progress the frame
 * hears and the errors raised. The tests on doubles fill a map kernel, build a DDList from it and
 * pass that to a new documentation object bound to a component set and a business object. The
 * tests on the sample DD do the same with an online set, whose values come from a simulated
 * device, and an offline set. Progress is read back from the frame's log in both, so a test clears
 * the log where earlier entries would disturb its counts.
 */
#include "Lib/fdtxml/clsDocumentation.h"

#include "Lib/comm/CDDCommWrapper.h"
#include "Lib/common/FramewrightError.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/jobs/CDDDTMGUI.h"
#include "Lib/kernel/clsSecureKernel.h"
#include "frame/FdtFrame.h"
#include "platform/hart/DDList.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "platform/xml/Document.h"
#include "tests/Lib/fdtxml/DocumentSetFixture.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordingGuiBridge.h"
#include "tests/support/SampleOnlineSet.h"
#include "tests/support/UserLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using lib::clsDocumentation;
using platform::com::ComError;
using platform::com::Variant;
using namespace platform::hart;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::DDVariableBuilder;
using testsupport::throwsComError;

/// One OnProgress the frame heard.
struct Progress {
    std::string systemTag;
    std::string title;
    std::int16_t percent = 0;
    bool show = false;
    bool operator==(const Progress&) const = default;
};

// Lets a failed comparison print its reports readably, for example (PT-101, Prepare printing
// data:, 20, 1), with the flag as 1 or 0.
std::ostream& operator<<(std::ostream& out, const Progress& progress) {
    return out << "(" << progress.systemTag << ", " << progress.title << ", " << progress.percent
               << ", " << progress.show << ")";
}

/// The progress reports in the frame's log, in order.
std::vector<Progress> progressIn(const frame::FrameLog& log) {
    std::vector<Progress> reports;
    for (const auto& call : log.callsOf("OnProgress")) {
        EXPECT_EQ(call.arguments.size(), 4u);
        // The size is tested a second time because a failed EXPECT does not stop the loop, and the
        // indexes below would run past the end. The log keeps arguments as text, so the percentage
        // is parsed back and the flag compared with "true".
        if (call.arguments.size() == 4)
            reports.push_back({call.arguments[0], call.arguments[1],
                               static_cast<std::int16_t>(std::stoi(call.arguments[2])),
                               call.arguments[3] == "true"});
    }
    return reports;
}

// What the fixed kernel information gives in English. body() cuts the document from this element
// on, so the bodies that are compared whole begin with it.
const std::string kVersionInformation =
    "<fdt:VersionInformation name=\"TPX-700\" vendor=\"Tarvik Instruments\" version=\"1.0.3\" "
    "descriptor=\"Pressure transmitter\" date=\"2024-03-14\"/>";

DDObjectRef var(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Variable);
}
DDObjectRef menu(const std::string& name) {
    return DDObjectRef(name, DDObjectKind::Menu);
}

/// The document read back; a document that is not well-formed fails the test.
platform::xml::Node parsed(const std::string& text) {
    platform::xml::Document document;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a node. After a failure the caller goes on with whatever root the
    // document has.
    EXPECT_TRUE(document.loadXML(text)) << document.parseError().reason << "\n" << text;
    return document.documentElement();
}

/// The documentation on a component set of doubles: the DD's variables and menus come from a
/// map kernel, the registry holds the DD library's key.
class clsDocumentationTest : public documenttest::DocumentSetTest {
protected:
    /// A new documentation bound to the set and the provider, as the business object makes one.
    std::unique_ptr<clsDocumentation> documentation() {
        // Both bindings are needed before GetDocumentation; an object with neither raises
        // E_POINTER, as a later test shows.
        auto made = std::make_unique<clsDocumentation>();
        made->SetComponentModel(set);
        made->SetModelProvider(business);
        return made;
    }

    // Each call makes a new documentation object, so two documents in one test share no state
    // beyond the set, the kernel and the frame's log.
    std::string document(const DDList* list, const std::string& title) {
        return documentation()->GetDocumentation(list, title);
    }

    /// What the documentation puts in place of $(FDT): from the version information to the end.
    static std::string body(const std::string& document) {
        // Newlines and tabs before the closing tag are the template's indentation and are cut off,
        // while "\r" is kept because the documentation itself writes it. So
        // "</DocumentVariables>\n\t</DtmDocumentation>" ends the body right after
        // "</DocumentVariables>". If either mark is missing, the whole document is returned behind
        // a note, so that the failed comparison prints it.
        const auto start = document.find("<fdt:VersionInformation");
        auto end = document.rfind("</DtmDocumentation>");
        if (start == std::string::npos || end == std::string::npos)
            return "<no body in>" + document;
        while (end > start && (document[end - 1] == '\n' || document[end - 1] == '\t'))
            --end;
        return document.substr(start, end - start);
    }

    /// A variable element the way the documentation writes it, from its attribute values and
    /// content.
    static std::string element(const std::string& name, const std::string& descriptor,
                               const std::string& display, const std::string& flag,
                               const std::string& content = std::string()) {
        // The arguments go in as they are, so the caller passes text that is already escaped, such
        // as "A&amp;B". Empty content still gives a start and an end tag, not a self-closed
        // element.
        return "<DocumentVariable fdt:name=\"" + name + "\" fdt:descriptor=\"" + descriptor +
               "\" fdt:display=\"" + display + "\" fdt:statusFlag=\"" + flag + "\">" + content +
               "</DocumentVariable>";
    }

    // Menus and variables must have been added to the kernel before this is called, because the
    // result of the lookup is dereferenced at once. A reference of any other kind becomes a method
    // entry, made from the reference alone without asking the kernel.
    DDList list(const std::vector<DDObjectRef>& entries) {
        DDList made;
        for (const auto& entry : entries) {
            if (entry.Kind() == DDObjectKind::Menu)
                made.Add(WorkerDBEntry(*kernel->GetMenu(entry)));
            else if (entry.Kind() == DDObjectKind::Variable)
                made.Add(WorkerDBEntry(*kernel->GetVariable(entry)));
            else
                made.Add(WorkerDBEntry(DDMethod(entry)));
        }
        return made;
    }

    std::vector<Progress> progress() const { return progressIn(frameSide->log()); }
};

// The flag is false only for the closing report of 100, which takes the progress display away
// again.
Progress report(std::int16_t percent, bool show = true) {
    return {"PT-101", "Prepare printing data:", percent, show};
}

TEST_F(clsDocumentationTest, HeaderIsFilledFromTheDDLibrarysRegistryKeyAndEscaped) {
    // The title holds "<HART 7>", so the document can be parsed and give the same title back only
    // if the header's values were escaped.
    const auto root = parsed(document(nullptr, "Title"));
    const auto documentation = root.selectSingleNode("DtmDocumentation");
    EXPECT_EQ(documentation.getAttribute("title").toString(), "TPX-700 <HART 7>");
    // The fixture's registry values hold no date, so this is today's date on the virtual clock;
    // the next test supplies one in the registry, and that one is used instead.
    EXPECT_EQ(documentation.getAttribute("date").toString(), "2024-03-14");
    const auto type = documentation.selectSingleNode("DeviceType");
    EXPECT_EQ(type.getAttribute("manufacturerId").toString(), "60F3");
    EXPECT_EQ(type.getAttribute("deviceTypeId").toString(), "E3A7");
    EXPECT_EQ(type.getAttribute("classification").toString(), "pressure");
    EXPECT_EQ(type.getAttribute("description").toString(),
              "TPX-700 <HART 7>:Pressure Transmitter TPX-700");
}

TEST_F(clsDocumentationTest, MissingRegistryValuesTakeTheirDefaults) {
    // Takes the place of the fixture's registry until the test ends. It gives a title and a date
    // but no identifiers and no device description.
    platform::registry::ScopedRegistry onlyTitle{platform::registry::Registry::loadFromText(
        documenttest::registryText("\"Description\"=\"Test\"\n\"Date\"=\"2001-02-03\"\n"))};
    // The classification looks at this text with all its languages. It contains no blank, so the
    // whole text is one word, which matches no classification.
    information->description = "Flowmeter|de|Durchflussmesser";
    const auto type = parsed(document(nullptr, "Title")).selectSingleNode("DtmDocumentation");
    EXPECT_EQ(type.getAttribute("date").toString(), "2001-02-03");
    const auto identity = type.selectSingleNode("DeviceType");
    EXPECT_EQ(identity.getAttribute("manufacturerId").toString(), "255");
    EXPECT_EQ(identity.getAttribute("deviceTypeId").toString(), "255");
    // The DD's own description, all languages, stands in for the registry's.
    EXPECT_EQ(identity.getAttribute("classification").toString(), "dtmSpecific");
    EXPECT_EQ(identity.getAttribute("description").toString(),
              "Test:Flowmeter|de|Durchflussmesser");
}

TEST_F(clsDocumentationTest, WithoutTheDDLibrarysKeyOrTitleNothingIsDocumentedOrReported) {
    {
        // The inner block limits this registry to the first check; the next one is set up on the
        // fixture's registry again.
        platform::registry::ScopedRegistry empty{
            platform::registry::Registry::loadFromText("Windows Registry Editor Version 5.00\n")};
        try {
            document(nullptr, "Title");
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), platform::com::E_FAIL);
            EXPECT_EQ(error.source(), lib::kFrameErrorSource);
        }
    }
    // Here the key exists and holds an identifier, but no description to serve as the title, and
    // that fails in the same way as a missing key.
    platform::registry::ScopedRegistry noTitle{platform::registry::Registry::loadFromText(
        documenttest::registryText("\"DeviceID\"=\"E3A7\"\n"))};
    EXPECT_THAT([&] { document(nullptr, "Title"); }, throwsComError(platform::com::E_FAIL));
    // Both failures happen before the first report, so there is no progress display that would
    // have to be taken away.
    EXPECT_TRUE(progress().empty());
    EXPECT_THAT([] { clsDocumentation().GetDocumentation(nullptr, "Title"); },
                throwsComError(platform::com::E_POINTER));
}

TEST_F(clsDocumentationTest, NothingToDocumentGivesAnEmptyGroupNamedAfterTheTitle) {
    // A null list is allowed. It gives one self-closed group with the English part of the title,
    // and the progress still opens with 0 and closes with the hidden 100.
    EXPECT_EQ(body(document(nullptr, "No parameters|de|Keine Parameter")),
              kVersionInformation + "\r<DocumentVariables fdt:name=\"No parameters\"/>");
    EXPECT_THAT(progress(), ElementsAre(report(0), report(100, false)));
}

TEST_F(clsDocumentationTest, OneMenuIsWrittenNestedAsTheDDNestsIt) {
    const DDVariable damping = DDVariableBuilder("damping", ddvTFloat)
                                   .label("Damping|de|Dämpfung")
                                   .value(Variant(12.5f))
                                   .unit("s")
                                   .range(Variant(0.0), Variant(32.0))
                                   .build();
    DDVariable status = DDVariableBuilder("status", ddvTBitEnumerated).label("Status").build();
    DDBitEnumList bits;
    bits.Add(1, "Bit one|de|Bit eins");
    bits.Add(4, "Bit four");
    bits.Add(2, "Bit two");
    status.TypeInfo().SetBitEnumList(bits);
    // The value 5 is 1 + 4, so the display joins "Bit one" and "Bit four" with a bar and leaves
    // "Bit two" out.
    status.SetValue(Variant(5));
    status.SetHelp("Device status|de|Gerätestatus");
    kernel->add(damping);
    kernel->add(status);
    kernel->add(DDVariableBuilder("hidden", ddvTFloat).valid(false).build());
    kernel->add(DDVariableBuilder("failed", ddvTInteger).label("Failed").value(Variant(3)).build());
    // The variable stored in the kernel carries no error; only the answer to a read does. The
    // error status in the expected text therefore shows that the documentation reads values anew
    // instead of taking the stored ones.
    kernel->read["failed"] = DDVariableBuilder("failed", ddvTInteger)
                                 .label("Failed")
                                 .value(Variant(3))
                                 .error(3, "Not ready")
                                 .build();
    kernel->addMenu("empty_menu", "", {});
    // A menu without a label is documented under its own name, as the expected "status_menu" and
    // "empty_menu" show. The method in this menu leaves nothing in the text.
    kernel->addMenu("status_menu", "", {var("status"), DDObjectRef("reset", DDObjectKind::Method)});
    kernel->addMenu(
        "setup_menu", "Setup|de|Einstellung",
        {var("damping"), var("hidden"), menu("status_menu"), menu("empty_menu"), var("failed")});
    const DDList menus = list({menu("setup_menu")});

    // The expected unit and ranges are made by the converter itself, so this test fixes where they
    // stand inside the element and not how they are written.
    lib::clsXmlConverter converter;
    converter.SetComponentModel(set);
    // Each group has one "\r" after its start tag and one before its end tag, which is why the
    // empty menu shows two in a row. Elements and nested groups follow each other with nothing in
    // between, and the invalid variable leaves no gap.
    const std::string expected =
        kVersionInformation + "\r<DocumentVariables fdt:name=\"Setup\">\r" +
        element("Damping", "", "12.5", "ok",
                converter.xmlConvertUnit(damping) + converter.xmlConvertRanges(damping)) +
        "<DocumentVariables fdt:name=\"status_menu\">\r" +
        element("Status", "Device status", "Bit one|Bit four", "ok") + "\r</DocumentVariables>" +
        "<DocumentVariables fdt:name=\"empty_menu\">\r\r</DocumentVariables>" +
        element("Failed", "", "3", "error",
                "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"3\" name=\"Error3\" "
                "descriptor=\"Not ready\"/></fdt:StatusInformation>") +
        "\r</DocumentVariables>";
    EXPECT_EQ(body(document(&menus, "")), expected);
    // Five variables (the invalid one counts) and one: each report is a fifth further on.
    EXPECT_THAT(progress(), ElementsAre(report(0), report(20), report(40), report(60), report(80),
                                        report(100, false)));
    // The invalid variable is passed over without a read although it moves the progress on. The
    // others are read once each, in document order.
    EXPECT_THAT(kernel->reads, ElementsAre("damping", "status", "failed"));
}

TEST_F(clsDocumentationTest, SeveralEntriesStandInOneGroupEachOnItsOwnLine) {
    kernel->add(DDVariableBuilder("tag", ddvTAscii).label("Tag").value(Variant("PT-101")).build());
    kernel->add(DDVariableBuilder("hidden", ddvTFloat).valid(false).build());
    kernel->add(
        DDVariableBuilder("serial", ddvTUnsigned).label("Serial").value(Variant(7)).build());
    // A single entry shows the failed read in its status instead of ending the document.
    kernel->read["serial"] = DDVariableBuilder("serial", ddvTUnsigned)
                                 .label("Serial")
                                 .value(Variant(7))
                                 .error(-1, "No answer")
                                 .build();
    kernel->addMenu("info_menu", "", {var("tag")});
    kernel->menus["info_menu"].SetLabel("Information|de|Informationen");
    const DDList entries = list({var("tag"), menu("info_menu"), var("hidden"),
                                 DDObjectRef("reset", DDObjectKind::Method), var("serial")});

    const std::string tag = element("Tag", "", "PT-101", "ok");
    // In a list of several entries each one starts with "\r\n", even if it writes nothing. The
    // invalid variable and the method therefore leave two bare line ends, and the third in the row
    // belongs to the last variable. The error -1 appears as 4294967295, its value as an unsigned
    // 32-bit number.
    EXPECT_EQ(body(document(&entries, "Parameters|de|Parameter")),
              kVersionInformation + "\r<DocumentVariables fdt:name=\"Parameters\">" + "\r\n" + tag +
                  "\r\n<DocumentVariables fdt:name=\"Information\">\r" + tag +
                  "\r</DocumentVariables>" + "\r\n" + "\r\n" + "\r\n" +
                  element("Serial", "", "7", "error",
                          "<fdt:StatusInformation><fdt:EnumeratorEntry index=\"4294967295\" "
                          "name=\"Error4294967295\" descriptor=\"No answer\"/>"
                          "</fdt:StatusInformation>") +
                  "\r</DocumentVariables>");
    // Four variables and one: 20, 40, 60, 80.
    EXPECT_EQ(progress().size(), 6u);
}

TEST_F(clsDocumentationTest, OneVariableStandsInAGroupNamedAfterTheTitle) {
    kernel->add(DDVariableBuilder("tag", ddvTAscii).label("Tag").value(Variant("A&B")).build());
    kernel->add(DDVariableBuilder("hidden", ddvTAscii).valid(false).build());
    // A list with a single variable is laid out like a menu, with a plain "\r" on either side of
    // the element, and not with the "\r\n" that entries of a longer list get.
    const DDList tag = list({var("tag")});
    EXPECT_EQ(body(document(&tag, "Tag|de|Kennung")),
              kVersionInformation + "\r<DocumentVariables fdt:name=\"Tag\">\r" +
                  element("Tag", "", "A&amp;B", "ok") + "\r</DocumentVariables>");
    // An invalid variable leaves its line empty.
    const DDList hidden = list({var("hidden")});
    EXPECT_EQ(body(document(&hidden, "Hidden")),
              kVersionInformation +
                  "\r<DocumentVariables fdt:name=\"Hidden\">\r\r</DocumentVariables>");
}

TEST_F(clsDocumentationTest, TextsFollowTheLanguageOfTheSetsBridgeAndAreEscaped) {
    gui->SetLanguageID("de");
    // The German label holds text shaped like a placeholder together with characters that XML
    // reserves. The first has to come through unreplaced and the others as entities.
    kernel->add(DDVariableBuilder("tag", ddvTAscii)
                    .label("Tag $(DATE)|de|Messstelle <\"$(DATE)\">")
                    .value(Variant("x"))
                    .build());
    kernel->addMenu("menu", "Setup|de|Einstellung", {var("tag")});
    const DDList menus = list({menu("menu")});
    const std::string text = document(&menus, "");
    EXPECT_THAT(text, HasSubstr("<DocumentVariables fdt:name=\"Einstellung\">\r"
                                "<DocumentVariable fdt:name=\"Messstelle &lt;&quot;$("
                                "DATE)&quot;&gt;\""));
    EXPECT_THAT(text, HasSubstr("descriptor=\"Druckmessumformer\""));
    // Reading the attribute back through the parser must give the label's German part exactly as
    // it was set.
    const auto variable =
        parsed(text).selectSingleNode("DtmDocumentation/DocumentVariables/DocumentVariable");
    EXPECT_EQ(variable.getAttribute("fdt:name").toString(), "Messstelle <\"$(DATE)\">");
}

TEST_F(clsDocumentationTest, ProgressRoundsHalvesToEvenAndGoesToTheProvidersContainer) {
    std::vector<DDObjectRef> items;
    // Seven variables make the step 100 / 8 = 12.5, so every other report falls on a half. 62.5
    // becomes 62 and 87.5 becomes 88, where rounding halves up would give 63 and 88.
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "v" + std::to_string(i);
        kernel->add(DDVariableBuilder(name, ddvTInteger).build());
        items.push_back(var(name));
    }
    kernel->addMenu("menu", "Menu", items);
    const DDList menus = list({menu("menu")});
    document(&menus, "");
    std::vector<std::int16_t> percents;
    for (const auto& report : progress())
        percents.push_back(report.percent);
    // Eighths: 12.5 goes down to 12, 37.5 up to 38.
    EXPECT_THAT(percents, ElementsAre(0, 12, 25, 38, 50, 62, 75, 88, 100));

    // A frame that fails the reports still gets its document.
    frameSide->log().clear();
    // The frame now raises an error on each report. All nine are still sent, the opening one, one
    // for each variable and the closing one, so a failed report neither stops the document nor the
    // reports after it.
    frameSide->setAnswer("OnProgress", frame::FrameAnswer::Fail);
    EXPECT_NE(body(document(&menus, "")).find("fdt:name=\"v7\""), std::string::npos);
    EXPECT_EQ(progress().size(), 9u);
    EXPECT_TRUE(frameSide->log().calls().back().raised);

    // A container without IDtmEvents hears nothing.
    frameSide->log().clear();
    // The interface is withdrawn before "PT-102" is added, so the container that belongs to the
    // new business object does not offer it.
    frameSide->offer(frame::FrameInterface::DtmEvents, false);
    const auto silent = testsupport::addBusinessObjectDouble(*frameSide, "PT-102");
    auto unheard = documentation();
    // Replaces the provider that documentation() has bound, since the reports go to the container
    // of the current provider. The log must stay entirely empty, so not even a failed attempt is
    // made.
    unheard->SetModelProvider(silent);
    EXPECT_NE(body(unheard->GetDocumentation(&menus, "")).find("fdt:name=\"v7\""),
              std::string::npos);
    EXPECT_TRUE(frameSide->log().calls().empty());
}

TEST_F(clsDocumentationTest, AFailedReadInAMenuFailsTheDocumentAndHidesTheProgress) {
    kernel->add(DDVariableBuilder("pv", ddvTFloat).label("PV").build());
    // In the menu test above, a read that ends with error 3 is written into the variable's status.
    // Here the read ends with -4, and the whole document fails with the variable's name and the
    // error's text.
    kernel->read["pv"] = DDVariableBuilder("pv", ddvTFloat).error(-4, "No response").build();
    kernel->addMenu("inner", "Inner", {var("pv")});
    kernel->addMenu("outer", "Outer", {menu("inner")});
    const DDList menus = list({menu("outer")});
    try {
        document(&menus, "");
        ADD_FAILURE() << "no error";
    } catch (const ComError& error) {
        EXPECT_EQ(error.description(), "the value of 'pv' cannot be read: No response");
    }
    // The closing report is sent although an exception leaves the documentation; without it the
    // frame would go on showing its progress display.
    EXPECT_EQ(progress().back(), report(100, false));
}

TEST_F(clsDocumentationTest, BrokenDDObjectsFailTheDocumentByName) {
    // The two menus contain each other, so the loop closes only on the second level. The error
    // names "loop", the menu that is met again on the way down.
    kernel->addMenu("loop", "Loop", {menu("inner_loop")});
    kernel->addMenu("inner_loop", "Inner", {menu("loop")});
    kernel->addMenu("lost", "Lost", {var("unknown")});
    const struct {
        const char* menu;
        const char* description;
    } cases[] = {{"loop", "the menu 'loop' contains itself"},
                 {"lost", "the DD gives no variable 'unknown'"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        // list() looks up only the outer menu, which exists in both cases, so the broken reference
        // is first met inside document().
        const DDList menus = list({menu(c.menu)});
        try {
            document(&menus, "");
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.description(), c.description);
        }
    }
}

TEST_F(clsDocumentationTest, TheTrendIsOneGraphicReference) {
    auto trend = documentation();
    // The style and the data are given as XML and go into their wrapper elements unescaped, in
    // this order and after the group with the graphic. Callers have to pass well-formed fragments.
    trend->SetDTMStyleForCompleteDocument("<Style/>");
    trend->SetDTMSpecificXMLData("<Data/>");
    // The slashes of the path are written as the character reference &#47;, which a parser turns
    // back into "/", as the check on the parsed document confirms.
    const std::string text = trend->GetTrend("Trend|de|Trend <1>", "/tmp/trend 1.bmp");
    EXPECT_EQ(body(text),
              kVersionInformation +
                  "\r<DocumentVariables fdt:name=\"Trend\">\r<GraphicReference "
                  "title=\"Trend\" path=\"&#47;tmp&#47;trend 1.bmp\"/>\r</DocumentVariables>"
                  "<DTMStyleForCompleteDocument><Style/></DTMStyleForCompleteDocument>"
                  "<DTMSpecificXMLData><Data/></DTMSpecificXMLData>");
    const auto reference =
        parsed(text).selectSingleNode("DtmDocumentation/DocumentVariables/GraphicReference");
    EXPECT_EQ(reference.getAttribute("path").toString(), "/tmp/trend 1.bmp");
    EXPECT_TRUE(progress().empty());
    // A third argument adds the descriptor attribute; the reference written for the trend above
    // has none.
    EXPECT_EQ(trend->xmlGraphicReference("A", "b", "c<"),
              "<GraphicReference title=\"A\" path=\"b\" fdt:descriptor=\"c&lt;\"/>");
}

// ---- the sample device ----------------------------------------------------------------------

/// The sample DD's two component sets of the library's own parts, as the business object holds
/// them: the online set reaches the simulated device through the frame's HART channel, the
/// offline set answers from its data set. The business object is a double the frame stand-in
/// owns as "PT-101"; the frame's log holds its notices and the channel's requests in one order.
class clsDocumentationOnSampleDD : public testsupport::SampleOnlineSetTest {
protected:
    clsDocumentationOnSampleDD() {
        // The names of the parts are given to the offline set before Initialize is called. The
        // online set comes ready from the base fixture.
        offline->SetDataModelClass("SamplePT7.DDDataModel");
        offline->SetKernelExtensionClass(std::string(lib::clsSecureKernel::ProgID));
        offline->SetCommWrapperClass(std::string(lib::CDDCommWrapper::ProgID));
        offline->Initialize(true);
        // Both sets get the same recorder for user messages, so one check for an empty list covers
        // the online and the offline side. It relies on the GUI of each set being a CDDDTMGUI,
        // because the result of the cast is used directly.
        for (const auto& documented : {set, offline})
            std::dynamic_pointer_cast<lib::CDDDTMGUI>(documented->DDGUI())
                ->SetMessageControl(messages);
        business->online = set;
        business->offline = offline;
        channel()->SetFDTModelProvider(business);
        // Puts the channel's requests into the same log as the progress reports, which makes their
        // order comparable in expectProgressOver. Before the dot, `frame` is the inherited member,
        // while `frame::` still finds the namespace.
        frameSide->watchChannel("PT-101", frame.channel());
    }
    // The offline set is initialized by this fixture and is therefore terminated here too.
    ~clsDocumentationOnSampleDD() override { offline->PrepareTermination(); }

    /// The documentation of `entries` of `documented`, made as the business object makes it.
    std::string document(const std::shared_ptr<lib::CDDComponents>& documented,
                         const DDList& entries, const std::string& title) {
        // The provider is bound before the set here and after it in the fixture on doubles; both
        // orders are in use.
        clsDocumentation documentation;
        documentation.SetModelProvider(business);
        documentation.SetComponentModel(documented);
        return documentation.GetDocumentation(&entries, title);
    }

    /// The worker-database entry of a DD menu or variable of `documented`, as the business object
    /// lists it.
    static WorkerDBEntry entry(const std::shared_ptr<lib::CDDComponents>& documented,
                               const DDObjectRef& reference) {
        // An object that is not found fails the test under its name and gives an empty entry, so
        // that nothing absent is dereferenced.
        const auto found = documented->DDWorkerDB()->ReadObject(reference);
        EXPECT_TRUE(found) << reference.Name();
        return found ? *found : WorkerDBEntry();
    }

    /// The names of the groups, in document order, and the variable elements by name.
    struct Read {
        std::vector<std::string> groups;
        std::map<std::string, platform::xml::Node> variables;
        std::size_t variableCount = 0;
    };
    static Read read(const platform::xml::Node& root) {
        Read result;
        for (const auto group : root.getElementsByTagName("DocumentVariables"))
            result.groups.push_back(group.getAttribute("fdt:name").toString());
        for (const auto variable : root.getElementsByTagName("DocumentVariable")) {
            // Two elements with the same name leave only the later one in the map, so the elements
            // are counted separately for the progress check.
            result.variables[variable.getAttribute("fdt:name").toString()] = variable;
            ++result.variableCount;
        }
        return result;
    }

    /// The frame's log holds the reports from 0 to 100, one per variable of the menus
    /// (`variables`, the invalid ones included), each shown until the last, and every request
    /// to the device between the first report and the last.
    void expectProgressOver(std::size_t variables) {
        const auto reports = progressIn(frameSide->log());
        // The two extra reports are the opening 0 and the closing 100. The ASSERT makes front()
        // and back() valid below, but it leaves only this helper, and the calling test goes on.
        ASSERT_EQ(reports.size(), variables + 2);
        EXPECT_EQ(reports.front(), report(0));
        EXPECT_EQ(reports.back(), report(100, false));
        // Neighbouring reports may be equal, because with many variables one step can be less than
        // a percent.
        for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
            EXPECT_TRUE(reports[i].show);
            EXPECT_LE(reports[i - 1].percent, reports[i].percent);
            EXPECT_LT(reports[i].percent, 100);
        }
        const auto members = frameSide->log().members();
        const auto first = std::find(members.begin(), members.end(), "OnProgress");
        // base() of the reverse iterator points just behind the last report. With the members
        // OnProgress, TransactionRequest, OnProgress, `first` is at the beginning and `last` at
        // the end, so both outer ranges are empty and the request counts as lying inside.
        const auto last = std::find(members.rbegin(), members.rend(), "OnProgress").base();
        EXPECT_EQ(std::count(members.begin(), first, "TransactionRequest"), 0);
        EXPECT_EQ(std::count(last, members.end(), "TransactionRequest"), 0);
    }

    static std::string attribute(const platform::xml::Node& node, const char* name) {
        return node ? node.getAttribute(name).toString() : std::string("<missing>");
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    std::shared_ptr<testsupport::RecordingGuiBridge> messages =
        std::make_shared<testsupport::RecordingGuiBridge>();
    std::shared_ptr<lib::CDDComponents> offline = std::make_shared<lib::CDDComponents>();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        testsupport::addBusinessObjectDouble(*frameSide, "PT-101");
};

TEST_F(clsDocumentationOnSampleDD, OnlinePrintMenuDocumentsTheDevicesValues) {
    // This is the pressure expected in the document as "250.000", with the unit kPa.
    device().setPressure(250.0);
    ASSERT_TRUE(connect());
    // A device request logged while connecting would stand before the first report and make
    // expectProgressOver fail.
    frameSide->log().clear();
    DDList menus;
    menus.Add(entry(set, menu("root_menu_print")));
    const std::string text = document(set, menus, "Online|de|Online");
    // The template's header filled from the DD library's registry key, the version information
    // of the DD library, then the print menu and its first sub-menu by their labels.
    EXPECT_THAT(
        text, ::testing::StartsWith(
                  "<?xml version=\"1.0\"?>\n"
                  "<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" "
                  "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n"
                  "\t<DtmDocumentation title=\"TPX-700 Pressure Transmitter (HART 7, Dev.Rev. 3)\" "
                  "date=\"2024-03-14\">\n"
                  "\t\t<DeviceType manufacturerId=\"60F3\" deviceTypeId=\"E3A7\" "
                  "classification=\"pressure\" description=\"TPX-700 Pressure Transmitter (HART 7, "
                  "Dev.Rev. 3):Pressure Transmitter TPX-700, HART 7\"/>\n"
                  "<fdt:VersionInformation name=\"TPX-700\" vendor=\"Tarvik Instruments\" "
                  "version=\"1.0.3\" descriptor=\"HART 7 pressure transmitter, device revision 3\" "
                  "date=\"2024-03-14\"/>\r"
                  "<DocumentVariables fdt:name=\"Online\">\r"
                  "<DocumentVariables fdt:name=\"Process variables\">\r"
                  "<DocumentVariable fdt:name=\"Pressure\" fdt:descriptor=\"\" "
                  "fdt:display=\"250.000\" fdt:statusFlag=\"ok\"><fdt:Unit><fdt:EnumeratorVariable>"
                  "<fdt:Variable><fdt:EnumeratorEntry index=\"12\" name=\"kPa\"/></fdt:Variable>"));
    // A value with its unit, written by the user, and its range.
    EXPECT_THAT(
        text,
        HasSubstr("<DocumentVariable fdt:name=\"Damping\" fdt:descriptor=\"PV damping time "
                  "constant\" fdt:display=\"0.4\" fdt:statusFlag=\"ok\"><fdt:Unit "
                  "writeAccess=\"1\"><fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry "
                  "index=\"251\" name=\"s\"/></fdt:Variable></fdt:EnumeratorVariable></fdt:Unit>"
                  "<fdt:Ranges writeAccess=\"1\"><fdt:Range><fdt:LowerRange><fdt:NumberData "
                  "number=\"0\"/></fdt:LowerRange><fdt:UpperRange><fdt:NumberData "
                  "number=\"32\"/></fdt:UpperRange><fdt:Unit writeAccess=\"1\">"
                  "<fdt:EnumeratorVariable><fdt:Variable><fdt:EnumeratorEntry index=\"251\" "
                  "name=\"s\"/></fdt:Variable></fdt:EnumeratorVariable></fdt:Unit></fdt:Range>"
                  "</fdt:Ranges></DocumentVariable>"));
    // Three nested groups end together here, each end tag with its own "\r" before it. The line
    // ends and tabs that follow belong to the template.
    EXPECT_THAT(text, ::testing::EndsWith("</DocumentVariables>\r</DocumentVariables>\r"
                                          "</DocumentVariables>\n\t</DtmDocumentation>\n</FDT>\n"));
    const auto root = parsed(text);

    const Read document = read(root);
    EXPECT_THAT(document.groups, ElementsAre("Online", "Process variables", "Signal condition",
                                             "Scaling", "Device information", "Production data"));
    // at() throws if no element has this name, so a missing variable fails the test instead of
    // comparing an empty text.
    EXPECT_EQ(attribute(document.variables.at("Percent of range"), "fdt:display"), "25.00");
    EXPECT_EQ(attribute(document.variables.at("Manufacturer"), "fdt:display"),
              "Tarvik Instruments");
    EXPECT_EQ(attribute(document.variables.at("Production date"), "fdt:display"), "2024-09-02");
    // scaled_value and scaled_unit are not valid while scaling is off: counted, not written.
    expectProgressOver(document.variableCount + 2);
    EXPECT_GT(frameSide->log().count("TransactionRequest"), 0u) << "the values are the device's";
    EXPECT_TRUE(messages->userMessages.empty());
}

TEST_F(clsDocumentationOnSampleDD, OfflinePrintMenuDocumentsItsItemsOneByOne) {
    // The offline function lists the print menu's items singly and leaves its method out.
    DDList items;
    for (const auto* name : {"tag", "descriptor", "message", "date"})
        items.Add(entry(offline, var(name)));
    for (const auto* name : {"device_info_menu", "signal_condition_menu", "hart_output_menu"})
        items.Add(entry(offline, menu(name)));
    // The list has seven entries, so the outer group takes its name from the title, and the
    // entries are laid out with "\r\n" before each. The log is not cleared first, so a progress
    // report from the fixture's setup would show up in the count below.
    const std::string text = document(offline, items, "Parameters|de|Parameter");
    EXPECT_THAT(text,
                HasSubstr("<DocumentVariables fdt:name=\"Parameters\">\r\n<DocumentVariable "
                          "fdt:name=\"Tag\" fdt:descriptor=\"Short tag of the device\" "
                          "fdt:display=\"PT-101\" fdt:statusFlag=\"ok\"></DocumentVariable>\r\n"));
    const Read document = read(parsed(text));
    EXPECT_THAT(document.groups, ElementsAre("Parameters", "Device information", "Production data",
                                             "Signal condition", "Scaling", "HART output"));
    EXPECT_EQ(attribute(document.variables.at("Date"), "fdt:display"), "2024-01-01");
    EXPECT_EQ(attribute(document.variables.at("Loop current mode"), "fdt:display"), "Enabled");
    EXPECT_EQ(attribute(document.variables.at("Upper range value"), "fdt:display"), "1000.000");
    // The one variable added is counted by the progress although it is not valid and has no
    // element in the document.
    expectProgressOver(document.variableCount + 1); // scaled_unit
    EXPECT_TRUE(messages->userMessages.empty());
}

} // namespace
