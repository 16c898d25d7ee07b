// One edit of a value, made the three ways a user makes it: `fdtframe set` (the frame's parameter
// document with the edit in it), a parameter document written by another frame, and the parameter
// view. Each way stores the same value, and the display and the documents show the same text.
#include "Lib/common/modDDPrintF.h"
#include "Lib/fdtxml/clsParameters.h"
#include "frame/FdtFrame.h"
#include "frame/ParameterDocument.h"
#include "frame/ParameterEdits.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDWorkerDB.h"
#include "tests/Ctrl/paramview/ParamViewTest.h"
#include "tests/support/BusinessObjectDouble.h"
#include "tests/support/FdtTestSchemas.h"
#include "tests/support/SampleDD.h"
#include "tests/support/SampleOfflineSet.h"
#include "tests/support/UserLocale.h"
#include "tests/support/VirtualTimeTest.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace {

using platform::com::Variant;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDVariable;

/// The sample DD's offline data set, with the parameter documents of the business object.
class DocumentedOfflineSet : public testsupport::VirtualTimeTest {
protected:
    ~DocumentedOfflineSet() override { set->PrepareTermination(); }

    static DDObjectRef variableRef(const std::string& name) {
        return {name, DDObjectKind::Variable};
    }
    DDVariable stored(const std::string& name) const {
        return set->DDWorkerDB()->ReadObject(variableRef(name))->MakeVariable();
    }
    /// The variable's type takes `factor` as its scaling factor, as a DD may give it, with a
    /// display format of general numbers that shows the fractions a scaling makes.
    void giveFactor(const std::string& name, const Variant& factor) {
        DDVariable variable = stored(name);
        variable.TypeInfo().SetScalingFactor(factor);
        variable.TypeInfo().SetDisplayFormat("");
        set->DDWorkerDB()->WriteObject(platform::hart::WorkerDBEntry(variable));
    }
    void reset(const std::string& name, const Variant& value) {
        set->DDWorkerDB()->WriteValue(variableRef(name), value);
        set->DDWorkerDB()->SetVariableToBeWritten(variableRef(name), false);
    }

    /// The data set's parameter document, as the business object gives it.
    std::string parameters() {
        lib::clsParameters document;
        document.SetDDComponents(set);
        document.SetDDMenu(
            set->DDWorkerDB()
                ->ReadObject(DDObjectRef("__TSY__ExportedVariables", DDObjectKind::Menu))
                ->MakeMenu());
        return document.GetParameters("");
    }
    /// Hands a parameter document to the data set, as the business object does.
    bool setParameters(const std::string& text) {
        lib::clsParameters document;
        document.SetFDTBusinessObject(business);
        document.SetDDComponents(set);
        document.SetSchemaPath(testsupport::fdtTestSchemaFolder());
        return document.SetParameters("", text);
    }
    /// The number the parameter document gives for the value of `name`; empty for none.
    std::string documentNumber(const std::string& name) {
        pugi::xml_document doc;
        const auto text = parameters();
        if (!doc.load_string(text.c_str()))
            return "<unparsable>";
        return doc
            .select_node(("//*[local-name()='DtmVariable'][@name='" + name +
                          "']//*[local-name()='NumberData']/@number")
                             .c_str())
            .attribute()
            .value();
    }

    testsupport::ScopedUserLocale locale{testsupport::pointUserLocale()};
    testsupport::SampleDDRegistry registry;
    std::shared_ptr<lib::CDDComponents> set = testsupport::makeSampleOfflineSet();
    std::shared_ptr<frame::FdtFrame> frameSide = frame::FdtFrame::create();
    std::shared_ptr<testsupport::BusinessObjectDouble> business =
        testsupport::addBusinessObjectDouble(*frameSide, "PT-101");
};

class EditPaths : public paramviewtest::ParamViewFixture<DocumentedOfflineSet> {};

TEST_F(EditPaths, EveryWayOfAnEditStoresOneValueAndShowsOneText) {
    const struct {
        const char* what;
        const char* variable;
        const char* menu; ///< where the parameter view shows it
        Variant factor;   ///< Empty: the DD's own
        const char* typed;
        Variant stored;
        const char* text;   ///< its display text
        const char* number; ///< the number of the parameter document
    } cases[] = {
        {"a scaled unsigned: milliseconds as seconds", "display_update_interval", "display_menu",
         Variant(), "0.75", Variant(750), "0.750", "0.75"},
        {"an unscaled integer", "display_contrast", "display_menu", Variant(), "-3", Variant(-3),
         "-3", "-3"},
        {"a scaled integer", "display_contrast", "display_menu", Variant(0.5), "1.5", Variant(3),
         "1.5", "1.5"},
        {"a scaled integer whose quotient is no whole double", "display_contrast", "display_menu",
         Variant(0.1), "0.3", Variant(3), "0.3", "0.3"},
        {"an integer with a factor of 0", "display_contrast", "display_menu", Variant(0.0), "4",
         Variant(4), "4", "4"},
        {"an integer with a factor that is no number", "display_contrast", "display_menu",
         Variant("tenth"), "4", Variant(4), "4", "4"},
        {"an unscaled float", "pv_damping", "signal_condition_menu", Variant(), "2.5", Variant(2.5),
         "  2.5", "2.5"},
        {"a scaled float", "pv_damping", "signal_condition_menu", Variant(10.0), "25", Variant(2.5),
         "25", "25"},
        {"a float with a factor of 0", "pv_damping", "signal_condition_menu", Variant(0.0), "2.5",
         Variant(2.5), "2.5", "2.5"},
        {"a float with a factor that is no number", "pv_damping", "signal_condition_menu",
         Variant("tenth"), "2.5", Variant(2.5), "2.5", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DDVariable original = stored(c.variable);
        if (!c.factor.isEmpty())
            giveFactor(c.variable, c.factor);
        // A value to start from, as an upload leaves one.
        const Variant before = original.DefaultValue();
        reset(c.variable, before);
        const auto check = [&](const char* way) {
            SCOPED_TRACE(way);
            const DDVariable after = stored(c.variable);
            // The value, whichever integer or floating kind the data set keeps it in.
            EXPECT_EQ(after.Value().toDouble(), c.stored.toDouble()) << after.Value().toString();
            EXPECT_TRUE(after.ToBeWritten());
            EXPECT_EQ(lib::VariableDisplayText(after), c.text);
            EXPECT_EQ(documentNumber(c.variable), c.number);
            reset(c.variable, before);
        };

        // fdtframe set: the frame's parameter document with the edit, handed back.
        const frame::ParameterDocument document(parameters());
        EXPECT_TRUE(setParameters(frame::editedDocument(document, {{c.variable, c.typed}})));
        check("set");

        // Another frame's parameter document: the number as it writes it, under the data type of
        // the document it read.
        const std::string number = documentNumber(c.variable);
        std::string text = parameters();
        const auto value = text.find("number=\"" + number + "\"",
                                     text.find("name=\"" + std::string(c.variable) + "\""));
        ASSERT_NE(value, std::string::npos);
        text.replace(value, number.size() + 9, "number=\"" + std::string(c.typed) + "\"");
        EXPECT_TRUE(setParameters(text));
        check("a parameter document");

        // The parameter view: the user types the number in its item and presses Enter.
        start(set, c.menu, /*online=*/false);
        edit(c.variable, QString::fromUtf8(c.typed));
        check("the parameter view");

        set->DDWorkerDB()->WriteObject(platform::hart::WorkerDBEntry(original));
    }
}

} // namespace
