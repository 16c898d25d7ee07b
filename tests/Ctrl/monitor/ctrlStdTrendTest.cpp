#include "Ctrl/monitor/ctrlStdTrend.h"
#include "Ctrl/chart/Trend.h"
#include "Ctrl/chart/TrendTexts.h"
#include "Ctrl/container/CtrlStrings.h"
#include "Ctrl/container/PlinthCtlCompat.h"
#include "Ctrl/monitor/EnhancedMetafile.h"
#include "Ctrl/monitor/frmCurveAssignment.h"
#include "Lib/common/interfaces/IGuiContainer.h"
#include "platform/async/Asynchronizer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/WholeFile.h"
#include "platform/hart/DDObjectList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtEventPump.h"
#include "tests/support/ComErrorMatchers.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/FdtframeRun.h"
#include "tests/support/SampleOnlineSet.h"
#include "tests/support/ScopedClassRegistration.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/QtVirtualTimeTest.h"
#include "tests/support/qt/ShownTexts.h"
#include "tests/support/qt/TestImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ctrl::ctrlStdTrend;
using ctrl::Trend;

constexpr char kMenu[] = "trend_menu";
const std::vector<std::string> kCurveNames = {
    "pressure_value",     "percent_of_range",        "loop_current",
    "sensor_temperature", "electronics_temperature", "max_pressure_seen"};

std::string readFile(const std::filesystem::path& path) {
    return platform::com::readWholeFileIfAny(path).value_or(std::string());
}

std::uint32_t u32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) |
                static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
    return value;
}

/// The host of views as the trend view sees it: it hands out the component set unless a test
/// holds it back.
class TrendHost : public platform::ui::Control, public lib::IGuiContainer {
public:
    std::shared_ptr<platform::hart::IDDComponents> set;
    bool refusing = false;

    bool SyncProcessLock() override { return refusing; }
    void SetSyncProcessLock(bool value) override { refusing = value; }
    std::shared_ptr<platform::hart::IDDComponents> GetComponentModel(bool) override {
        return refusing ? nullptr : set;
    }
    bool LockControls() override { return false; }
    void SetLockControls(bool) override {}
    void RemoveAllMenus() override {}
    void SetExternalHelpFile(const std::string&) override {}
    lib::enumBottomBarStyle BottomBarStyle() override { return lib::enumBottomBarStyle(0); }
    void SetBottomBarStyle(lib::enumBottomBarStyle) override {}
};

/// The trend view on the sample DD's online set, whose far end is the simulated device, hosted
/// as a container hosts it. poll() does what the GUI bridge's refresh does: it reads the
/// variables the view observes from the device and shows each to the view, on virtual time.
class TrendViewTest : public testsupport::SampleOnlineSetTest {
protected:
    TrendViewTest() {
        ctrl::PlinthCtlCompat::resetThreadState();
        // The library's language, as the container sets it from the frame's.
        ctrl::PlinthCtlCompat::SetDefaultLanguage("|en");
        host->resize(900, 420);
        host->show();
        gui()->SetLanguageID("en");
        hostSite = &controls.Add("TrendViewTest.Host", "host");
        hostSite->window()->setGeometry(0, 0, 900, 420);
        hostSite->SetVisible(true);
        hostObject = std::dynamic_pointer_cast<TrendHost>(hostSite->Object());
        hostObject->set = set;
    }
    ~TrendViewTest() override {
        view.reset();
        hostObject.reset();
        runFor(0ms);
        ctrl::PlinthCtlCompat::resetThreadState();
    }

    /// Connects the device and opens the trend menu in a trend view, online.
    ctrlStdTrend& open() {
        EXPECT_TRUE(connect());
        // The shortest refresh time the user can choose: dynamic values age after a second.
        workerDB()->WriteValue(variableRef("__TSY__DynAvailTime"),
                               platform::com::Variant(std::int16_t{1}));
        view = openView();
        return *view;
    }

    /// A new trend view of the trend menu, online, as the container opens one.
    std::shared_ptr<ctrlStdTrend> openView() {
        auto opened = std::dynamic_pointer_cast<ctrlStdTrend>(
            platform::com::CreateObject(std::string(ctrlStdTrend::ProgID)));
        opened->adopt(opened, hostSite->window());
        opened->window()->setGeometry(0, 0, 900, 420);
        opened->window()->show();
        opened->SetStartMenu(kMenu);
        opened->SetIsOnline(true);
        opened->RefreshAllData();
        return opened;
    }

    /// `span` of refresh: every 200 ms the observed variables are read and shown.
    void poll(std::chrono::milliseconds span) {
        for (auto left = span; left > 0ms; left -= 200ms) {
            runFor(200ms);
            platform::hart::DDObjectList observed;
            view->CollectObservedData(observed);
            for (const auto& reference : observed) {
                set->DDKernelExtension()->ReadVariable(reference);
                view->ShowObject(*workerDB()->ReadObject(reference));
            }
        }
    }

    Trend& chart() const { return view->chart(); }

    testsupport::ScopedClassRegistration hosts{
        "TrendViewTest.Host",
        [] { return platform::com::ObjectPtr(std::make_shared<TrendHost>()); }};
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    platform::ui::QtEventPump pump{dispatcher};
    platform::ui::Controls controls{*host};
    platform::ui::Extender* hostSite = nullptr;
    std::shared_ptr<TrendHost> hostObject;
    std::shared_ptr<ctrlStdTrend> view;
};

TEST_F(TrendViewTest, DrawsTheFirstSixValidVariablesOfTheMenuWhileTheDeviceAnswers) {
    auto& trend = open();
    for (int slot = 0; slot < ctrlStdTrend::kSlots; ++slot) {
        ASSERT_TRUE(trend.curveVariable(slot)) << slot;
        EXPECT_EQ(trend.curveVariable(slot)->Definition().Name(),
                  kCurveNames[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(chart().curveScale(slot), slot + 1);
    }
    EXPECT_EQ(chart().curveScale(6), 0);
    EXPECT_EQ(chart().scaleText(3), "Loop current [mA]");
    EXPECT_EQ(chart().XScText(), "Time");

    poll(10s);
    // One point per new value, stamped with the whole second it came in.
    const auto points = chart().pointCount(0);
    EXPECT_GE(points, 5);
    EXPECT_LE(points, 51);
    for (std::int32_t p = 0; p < points; ++p) {
        const double seconds = chart().pointTime(0, p) * 86400.0;
        EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
    }
    const auto extent = chart().dataExtent(0);
    EXPECT_LT(extent.minimum, extent.maximum) << "the pressure moves as a wave";
    for (int slot = 1; slot < ctrlStdTrend::kSlots; ++slot)
        EXPECT_GT(chart().pointCount(slot), 0) << slot;

    trend.cmdVHOptimize_Click();
    testsupport::renderWidget(*host, "trend-view-10s");

    // The connection goes: each curve gets one point without value, once.
    std::vector<std::int32_t> before;
    for (int slot = 0; slot < ctrlStdTrend::kSlots; ++slot)
        before.push_back(chart().pointCount(slot));
    trend.SetIsOnline(false);
    platform::hart::DDObjectList list;
    trend.CollectRefreshData(list);
    trend.CollectObservedData(list);
    EXPECT_EQ(list.Count(), 0);
    for (int slot = 0; slot < ctrlStdTrend::kSlots; ++slot) {
        EXPECT_EQ(chart().pointCount(slot), before[static_cast<std::size_t>(slot)] + 1);
        EXPECT_EQ(chart().curveState(slot), Trend::kNoValue);
    }
}

/// In German the chart names what nobody named in German too, and its settings dialog shows
/// every text whole, the curves' long names from their start, and none in English.
TEST_F(TrendViewTest, InGermanTheChartAndItsSettingsShowEveryTextWholeAndGerman) {
    ctrl::PlinthCtlCompat::SetDefaultLanguage("|de");
    gui()->SetLanguageID("de");
    open();
    EXPECT_EQ(chart().XScText(), "Zeit");
    EXPECT_EQ(chart().scaleText(2), "Prozent vom Messbereich [%]");
    for (int curve = 6; curve < Trend::kCurves; ++curve)
        EXPECT_EQ(chart().curveName(curve), "Kurve " + std::to_string(curve + 1));

    std::vector<std::string> rows;
    for (std::int32_t id = 0; id <= 32767; ++id)
        rows.push_back(ctrl::LoadResString(id));
    for (int id = ctrl::TrendTexts::Follow; id <= ctrl::TrendTexts::Data; ++id) {
        const auto text = static_cast<ctrl::TrendTexts::Id>(id);
        rows.push_back(ctrl::TrendTexts::text(text, Trend::kEnglish) + "|de|" +
                       ctrl::TrendTexts::text(text, Trend::kGerman));
    }
    for (int number = 1; number <= Trend::kCurves; ++number)
        rows.push_back("Curve " + std::to_string(number) + "|de|Kurve " + std::to_string(number));
    const std::set<QString> english = testsupport::englishWithGerman(rows);

    bool seen = false;
    platform::async::Asynchronizer later;
    later.setHandlers(
        [&] {
            later.Stop();
            auto* dialog = chart().findChild<QDialog*>();
            if (!dialog || !dialog->isVisible())
                return;
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), "Diagrammeinstellungen");
            EXPECT_THAT(testsupport::cutTexts(*dialog), testing::IsEmpty());
            EXPECT_THAT(testsupport::untranslated(*dialog, english), testing::IsEmpty());
            for (const auto* field : dialog->findChildren<QLineEdit*>())
                EXPECT_EQ(field->cursorPosition(), 0) << field->objectName().toStdString();
            testsupport::renderWidget(*dialog, "trend-settings-de");
            dialog->reject();
        },
        nullptr);
    later.Start(100);
    chart().showSettingsDialog();
    EXPECT_TRUE(seen);
}

TEST_F(TrendViewTest, ZoomsAboutTheMiddleAndFitsToTheData) {
    auto& trend = open();
    poll(3s);
    const double xMin = chart().XScActualRangeMin();
    const double xMax = chart().XScActualRangeMax();
    const double yMin = chart().scaleShownMin(1);
    const double yMax = chart().scaleShownMax(1);
    trend.button("cmdZoomM2")->click();
    EXPECT_NEAR(chart().scaleShownMax(1) - chart().scaleShownMin(1), 2 * (yMax - yMin), 1e-9);
    EXPECT_NEAR(chart().scaleShownMin(1) + chart().scaleShownMax(1), yMin + yMax, 1e-9);
    EXPECT_NEAR(chart().XScActualRangeMax() - chart().XScActualRangeMin(), 2 * (xMax - xMin), 1e-9);
    trend.button("cmdZoomP2")->click();
    trend.button("cmdZoomM5")->click();
    trend.button("cmdZoomP5")->click();
    EXPECT_NEAR(chart().scaleShownMin(1), yMin, 1e-9);
    EXPECT_NEAR(chart().scaleShownMax(1), yMax, 1e-9);
    EXPECT_NEAR(chart().XScActualRangeMin(), xMin, 1e-9);
    EXPECT_NEAR(chart().XScActualRangeMax(), xMax, 1e-9);

    trend.button("cmdVOptimize")->click();
    EXPECT_EQ(chart().scaleShownMax(1), chart().scaleDataMax(1));
    EXPECT_EQ(chart().scaleShownMin(1), chart().scaleDataMin(1));
    trend.button("cmdHOptimize")->click();
    EXPECT_EQ(chart().XScActualRangeMin(), chart().pointTime(0, 0));
    EXPECT_EQ(chart().XScActualRangeMax(), chart().XScDataRangeMax());

    trend.button("chkLoop")->click();
    EXPECT_TRUE(chart().ZoomEnabled());
    trend.button("chkLoop")->click();
    EXPECT_FALSE(chart().ZoomEnabled());
    EXPECT_EQ(trend.button("cmdZoomP5")->toolTip(), "magnify with factor five");
}

TEST_F(TrendViewTest, TheAssignmentDialogReassignsACurveAndClearsItsOldPoints) {
    auto& trend = open();
    poll(2s);
    ASSERT_GT(chart().pointCount(1), 0);
    // The user picks the last offered variable for curve 2 and frees curve 6.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<ctrl::frmCurveAssignment*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            dialog->cmbCurve(1).setCurrentIndex(dialog->cmbCurve(1).count() - 1);
            dialog->cmbCurve(5).setCurrentIndex(0);
            dialog->cmdOk().click();
        }
    });
    trend.button("cmdAssignment")->click();
    ASSERT_TRUE(trend.curveVariable(1));
    EXPECT_EQ(trend.curveVariable(1)->Definition().Name(), "max_pressure_seen");
    EXPECT_FALSE(trend.curveVariable(5));
    EXPECT_EQ(chart().curveScale(5), 0);
    EXPECT_EQ(chart().pointCount(5), 0);
    EXPECT_LE(chart().pointCount(1), 1) << "the old variable's points are gone";
    EXPECT_GT(chart().pointCount(0), 0) << "other curves keep theirs";
    // A second refresh keeps the user's choice.
    trend.RefreshAllData();
    EXPECT_EQ(trend.curveVariable(1)->Definition().Name(), "max_pressure_seen");
}

TEST_F(TrendViewTest, PrintsBitmapsAndMetafilesAndGivesTheScreenItsChartBack) {
    auto& trend = open();
    poll(3s);
    const auto state = chart().saveState();
    ASSERT_TRUE(chart().CurveButtons());

    platform::com::Variant result;
    ASSERT_TRUE(trend.DoPrint("trend_menu", "bmp,640,480", result));
    const std::filesystem::path bitmap = result.toString();
    EXPECT_TRUE(std::regex_match(bitmap.filename().string(), std::regex("TSY[0-9A-F]{8}\\.BMP")));
    QImage picture(QString::fromStdString(bitmap.string()), "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(640, 480));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    testsupport::keepImage(picture, "trend-print");
    EXPECT_EQ(chart().saveState(), state);
    EXPECT_TRUE(chart().CurveButtons());

    ASSERT_TRUE(trend.DoPrint("trend_menu", "EMF,1000,800", result));
    const std::filesystem::path metafile = result.toString();
    EXPECT_NE(metafile, bitmap);
    EXPECT_EQ(metafile.extension(), ".EMF");
    const std::string emf = readFile(metafile);
    EXPECT_EQ(u32At(emf, 0), ctrl::EnhancedMetafile::kHeader);
    EXPECT_EQ(u32At(emf, 40), ctrl::EnhancedMetafile::kSignature);
    EXPECT_EQ(u32At(emf, 24), 0u); // frame left, top, right, bottom in 0.01 mm
    EXPECT_EQ(u32At(emf, 32), 1000u);
    EXPECT_EQ(u32At(emf, 36), 800u);
    EXPECT_EQ(u32At(emf, 48), emf.size());
    EXPECT_EQ(chart().saveState(), state);

    // Requests it cannot serve leave the result and the chart as they were.
    const struct {
        const char* type;
    } refused[] = {{"BMP,640"}, {"PNG,640,480"}, {"BMP,0,480"}, {"BMP,640,100000"}};
    for (const auto& request : refused) {
        platform::com::Variant untouched("kept");
        EXPECT_FALSE(trend.DoPrint("", request.type, untouched)) << request.type;
        EXPECT_EQ(untouched.toString(), "kept");
    }
    EXPECT_ANY_THROW(trend.DoPrint("", "BMP,wide,480", result));
    EXPECT_EQ(chart().saveState(), state);

    // The pictures are the view's own temporary files: they go with it.
    QWidget* window = view->window();
    view.reset();
    delete window;
    EXPECT_FALSE(std::filesystem::exists(bitmap));
    EXPECT_FALSE(std::filesystem::exists(metafile));
}

TEST_F(TrendViewTest, HidesTheChartWhenSmallerThanAButton) {
    auto& trend = open();
    QWidget* window = trend.window();
    const auto* config = trend.button("cmdConfig");
    window->resize(config->width(), 300);
    EXPECT_FALSE(trend.chart().isVisibleTo(window));
    window->resize(600, 300);
    EXPECT_TRUE(trend.chart().isVisibleTo(window));
    EXPECT_EQ(trend.chart().geometry(),
              QRect(config->width(), 0, 600 - config->width(), 300 - config->height()));
    EXPECT_EQ(trend.button("cmdZoomP2")->x(),
              trend.button("chkLoop")->x() + trend.button("chkLoop")->width());
}

} // namespace

TEST_F(TrendViewTest, AnswersForItsMenuAndDoesNothingWhileTheContainerRefuses) {
    auto& trend = open();
    EXPECT_EQ(trend.Title(), "Trend");
    try {
        trend.SetStartMenu("no_such_menu");
        ADD_FAILURE() << "a menu the DD has not was taken";
    } catch (const platform::com::ComError& error) {
        EXPECT_EQ(error.number(), platform::com::E_NOTIMPL);
        EXPECT_EQ(error.source(), "OCX");
        EXPECT_EQ(error.description(), "DD-Object no_such_menu not found");
    }
    EXPECT_EQ(trend.Title(), "Trend") << "the start menu stays";

    hostObject->refusing = true;
    EXPECT_EQ(trend.Title(), "");
    EXPECT_ANY_THROW(trend.SetStartMenu(kMenu));
    chart().clearCurve(0);
    trend.RefreshAllData();
    EXPECT_EQ(chart().pointCount(0), 0) << "nothing is shown without the component set";
}

TEST_F(TrendViewTest, AddsAPointOnlyForANewTimeStampWhileOnlineAndUnlocked) {
    auto& trend = open();
    poll(1s);
    {
        // A second view draws the values read already at once, not only once they are read
        // again.
        auto second = openView();
        for (int slot = 0; slot < ctrlStdTrend::kSlots; ++slot)
            EXPECT_EQ(second->chart().valueCount(slot), 1) << slot;
        QWidget* window = second->window();
        second.reset();
        delete window;
    }
    auto entry = *workerDB()->ReadObject(variableRef("pressure_value"));
    ASSERT_TRUE(entry.MakeVariable().Available());
    const auto before = chart().pointCount(0);
    trend.ShowObject(entry);
    EXPECT_EQ(chart().pointCount(0), before) << "the same time stamp again";

    entry.MakeVariable().SetTimeStamp(entry.MakeVariable().TimeStamp() + 1.0 / 86400);
    trend.SetLockUpdate(true);
    trend.ShowObject(entry);
    EXPECT_EQ(chart().pointCount(0), before) << "locked";
    trend.SetLockUpdate(false);
    trend.ShowObject(entry);
    EXPECT_EQ(chart().pointCount(0), before + 1);
    // Two values within one second share its time.
    entry.MakeVariable().SetTimeStamp(entry.MakeVariable().TimeStamp() + 0.1 / 86400);
    trend.ShowObject(entry);
    EXPECT_EQ(chart().pointTime(0, before + 1), chart().pointTime(0, before));

    trend.HideObject(entry);
    EXPECT_EQ(chart().curveScale(0), 0);
    EXPECT_EQ(chart().pointCount(0), 0);
}

/// The curve assignment dialog on its own, on a menu of test variables.
class CurveAssignmentTest : public testsupport::QtVirtualTimeTest {
protected:
    CurveAssignmentTest() {
        ctrl::PlinthCtlCompat::resetThreadState();
        ctrl::PlinthCtlCompat::SetDefaultLanguage("|en");
        using testsupport::DDVariableBuilder;
        addVariable(DDVariableBuilder("pressure").label("Pressure").unit("bar").build());
        addVariable(DDVariableBuilder("broken").label("Broken").valid(false).build());
        menu.Items().Add(platform::hart::DDMenuItem(
            platform::hart::DDObjectRef("sub_menu", platform::hart::DDObjectKind::Menu)));
        addVariable(DDVariableBuilder("count", platform::hart::ddvTInteger).label("Count").build());
        dialog.menu = menu;
    }
    ~CurveAssignmentTest() override { ctrl::PlinthCtlCompat::resetThreadState(); }

    void addVariable(const platform::hart::DDVariable& variable) {
        platform::hart::DDMenuItem item(variable.Definition());
        item.SetEntry(variable.Entry());
        menu.Items().Add(item);
    }
    platform::hart::DDVariable variable(std::int32_t position) const {
        return menu.Items().Item(position).Entry()->MakeVariable();
    }
    static QStringList entries(const QComboBox& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        return texts;
    }

    platform::hart::DDMenu menu;
    ctrl::frmCurveAssignment dialog{host.get()};
};

TEST_F(CurveAssignmentTest, OffersTheValidVariablesAndHandsBackTheChoice) {
    dialog.SetVarField(0, variable(1));
    dialog.SetVarField(1, variable(2)); // not offered: it is not valid
    dialog.Form_Load();
    EXPECT_EQ(dialog.windowTitle(), "Curve Assignment");
    EXPECT_EQ(dialog.lblCurve(2).text(), "&3. Curve");
    for (int c = 0; c < ctrl::frmCurveAssignment::kCurves; ++c)
        EXPECT_EQ(entries(dialog.cmbCurve(c)),
                  (QStringList{" - not assigned - ", "Pressure [bar]", "Count"}));
    EXPECT_EQ(dialog.cmbCurve(0).currentIndex(), 1);
    EXPECT_EQ(dialog.cmbCurve(1).currentIndex(), 0);

    dialog.cmbCurve(2).setCurrentIndex(1); // the same variable for a second curve
    dialog.cmbCurve(3).setCurrentIndex(2);
    dialog.cmdOk().click();
    EXPECT_TRUE(dialog.OkPressed());
    EXPECT_EQ(dialog.VarField(0)->Definition().Name(), "pressure");
    EXPECT_FALSE(dialog.VarField(1)) << "a curve whose variable is not offered becomes free";
    EXPECT_EQ(dialog.VarField(2)->Definition().Name(), "pressure");
    EXPECT_EQ(dialog.VarField(3)->Definition().Name(), "count");
    for (const std::int32_t outside : {-1, 6})
        EXPECT_THAT([&] { (void)dialog.VarField(outside); },
                    testsupport::throwsComError(platform::com::E_INVALIDARG));
}

TEST_F(CurveAssignmentTest, CancelKeepsTheCallersChoiceAndGermanTextsShow) {
    ctrl::PlinthCtlCompat::SetDefaultLanguage("|de");
    dialog.SetVarField(0, variable(1));
    dialog.Form_Load();
    EXPECT_EQ(dialog.windowTitle(), "Kurvenzuordnung");
    EXPECT_EQ(dialog.lblCurve(0).text(), "&1. Kurve");
    EXPECT_EQ(dialog.cmbCurve(5).itemText(0), " - nicht zugeordnet - ");
    EXPECT_EQ(dialog.cmdOk().text(), "Ok");
    EXPECT_EQ(dialog.cmdCancel().text(), "Abbruch");
    testsupport::renderWidget(dialog, "curve-assignment-de");
    dialog.cmbCurve(0).setCurrentIndex(0);
    dialog.cmdCancel().click();
    EXPECT_FALSE(dialog.OkPressed());
    EXPECT_EQ(dialog.VarField(0)->Definition().Name(), "pressure");
}

/// `fdtframe open 256 --seconds 10` keeps the trend open for ten seconds of the run's clock
/// (virtual here) while the frame's device answers: the picture shows curves over about that
/// much of the time axis, which spans a minute.
TEST(TrendOpenCommand, TenSecondsOfTheDeviceAreDrawnAsCurves) {
    const auto image = (testsupport::makeTempDir("fdtframe-trend") / "trend.png").string();
    const auto run =
        testsupport::runFdtframe({"open", "256", "--seconds", "10", "--screenshot", image});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage shot(QString::fromStdString(image));
    ASSERT_FALSE(shot.isNull());
    testsupport::keepImage(shot, "fdtframe-open-256-ten-seconds");
    // Curves are the only strongly coloured pixels of the right half of the plot: scales and
    // their texts stay left of it, the grid is grey and the curve buttons are above it.
    int columns = 0;
    int scanned = 0;
    for (int x = shot.width() / 2; x < shot.width() - 40; ++x, ++scanned) {
        for (int y = shot.height() / 10; y < shot.height() * 85 / 100; ++y) {
            const QColor pixel = shot.pixelColor(x, y);
            const int high = std::max({pixel.red(), pixel.green(), pixel.blue()});
            const int low = std::min({pixel.red(), pixel.green(), pixel.blue()});
            if (high - low > 100) {
                ++columns;
                break;
            }
        }
    }
    // The values are read again as they age (every five seconds by the DTM's default), so the
    // curves run from the first read to the last one of the ten seconds: a sixth of the plot's
    // minute at most, whatever the scale of the screen.
    const double share = double(columns) / scanned;
    EXPECT_GT(share, 0.1);
    EXPECT_LT(share, 0.3) << "no more than the seconds the trend was open";
}
