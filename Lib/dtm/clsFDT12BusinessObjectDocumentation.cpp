// The documentation of clsFDT12BusinessObject's functions: which DD menus document each function,
// the picture of the trend view, and the print requests of the instance's own user interfaces.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/API32Helpers.h"
#include "Lib/common/CLockObject.h"
#include "Lib/common/CPlinthParams.h"
#include "Lib/common/FDTObjectsConst.h"
#include "Lib/common/PlinthLibCompat.h"
#include "Lib/common/STRING_UTIL.h"
#include "Lib/database/CDDComponents.h"
#include "Lib/fdtxml/CXMLTester.h"
#include "Lib/fdtxml/clsDocumentation.h"
#include "Lib/jobs/CAsnycDataHandler.h"
#include "Lib/jobs/CJobStatusClass.h"
#include "platform/com/ComError.h"
#include "platform/hart/DDList.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"
#include "platform/hart/DDVariable.h"
#include "platform/hart/IDDComponents.h"
#include "platform/hart/IDDDTMGUI.h"
#include "platform/hart/IDDKernel.h"
#include "platform/hart/IDDPrint.h"
#include "platform/hart/IDDWorkerDB.h"
#include "platform/hart/KernelInformation.h"
#include "platform/win/Files.h"

#include <array>
#include <limits>
#include <string_view>
#include <system_error>

namespace lib {

namespace {

using platform::hart::DDList;
using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::WorkerDBEntry;

// Only the prefix is tested; whatever follows it goes to the print job unchanged, so "INTERNAL64"
// starts a job with "64".
constexpr std::string_view kInternalPrint = "INTERNAL";
// The answer documentFunction begins with. It stays in place when the trend gives no picture or
// the writer throws, so the caller still gets well-formed XML.
constexpr char kEmptyDocument[] = "<FDT/>";
constexpr char kConnectionMenu[] = "__TSY__connection_menu";
constexpr char kProgressTitle[] = "__TSY__ProgressTitle";
constexpr char kNoParameters[] = "No parameters defined for function Id : __ID__";
// Appended to the trend menu's name when that name carries no options; the leading blank keeps
// name and bracket apart.
constexpr char kTrendView[] = " [TSYHKV_H__301Ctrl.ctrlStdTrend]";
constexpr char kTrendPrintType[] = "BMP,640,480";
constexpr std::int32_t kPrintingText = 22100;
constexpr std::int32_t kTrendTitleText = 1513;

constexpr std::int32_t kOfflineParameterize = 1;
constexpr std::int32_t kTrend = 256;
/// The standard menu numbers that the offline parameters and the trend document.
constexpr std::int32_t kOfflineMenu = 2;
constexpr std::int32_t kTrendMenu = 5;

/// How one standard or DTM function is documented: one standard menu of the DD library, on one of
/// the two sets, under a string-table title (0: the literal title).
struct DocumentedFunction {
    std::int32_t id;
    bool online;
    std::int32_t menu;
    std::int32_t titleText;
    std::string_view title;
};

// The titles are those of the documents, some of which differ from the function list's labels.
constexpr std::array<DocumentedFunction, 8> kMenuFunctions = {{
    {2, true, 6, 1504, ""},
    {16, true, 4, 1512, ""},
    {32, true, 11, 1502, ""},
    {64, true, 3, 1502, ""},
    {128, true, 8, 0, "Service"},
    {512, true, 7, 1512, ""},
    {1024, true, 10, 1512, ""},
    {2049, false, 12, 0, ""},
}};

// Returns a pointer into the constant table, valid for the whole program run. A null result is the
// normal way to tell documentFunction to try the registered functions next.
const DocumentedFunction* menuFunction(std::int32_t id) {
    for (const auto& function : kMenuFunctions)
        if (function.id == id)
            return &function;
    return nullptr;
}

} // namespace

// Two kinds of call arrive here. A print request only starts a job and returns an empty text at
// once; a function call is parsed, checked and documented before the method returns.
std::string clsFDT12BusinessObject::GetDocumentation(const std::string& functionCall) {
    return guarded(DtmEntry::GetDocumentation, std::string(), [&]() -> std::string {
        if (functionCall.starts_with(kInternalPrint)) {
            // A print request of an open user interface: the job asks the frame to print.
            m_JobEngine->StartJob(functionCall.substr(kInternalPrint.size()), jkInternalPrint);
            return {};
        }
        // The order of the tests matters: the id is dereferenced only once it is known to exist,
        // and IsFunctionPrintable, which queries the device state, runs last. An id of 32768 is
        // already outside the signed 16-bit range and yields an empty text.
        const auto id = functionIdOf(functionCall);
        if (!id || *id < std::numeric_limits<std::int16_t>::min() ||
            *id > std::numeric_limits<std::int16_t>::max() || !IsFunctionPrintable(*id))
            return {};

        const auto answer = documentFunction(*id);
        TraceFdtCall("IDtmDocumentation_GetDocumentation\r\nfunctionCall: " + functionCall +
                     "\r\nresult: " + answer);
        if (m_XmlTester)
            m_XmlTester->Test(answer, "IDtmDocumentation_GetDocumentation result");
        return answer;
    });
}

// Works in two stages. The first picks the component set, the title and the menus for the id; the
// second writes the document from them. A trend is written from a picture, a filled list from its
// menus, and an empty list becomes a document whose title says that there are no parameters.
std::string clsFDT12BusinessObject::documentFunction(std::int32_t functionId) {
    std::string answer = kEmptyDocument;
    DDList list;
    std::shared_ptr<CDDComponents> set;
    std::string title;
    // Captures the set by reference, so a branch must assign it before calling. Without a set
    // nothing is added, and the function ends in the text for missing parameters. A failing Add
    // loses only that menu.
    const auto addPrintMenu = [&](const std::string& menuName) {
        if (!set)
            return;
        if (auto entry = GetPrintMenu(menuName, *set))
            ignoreErrors([&] { list.Add(std::move(*entry)); });
    };
    const auto standardMenu = [&](std::int32_t number) {
        return TextBeforeOptions(GetKernelInformation()->MenuName(number));
    };

    // The connection menu is added first and therefore precedes the offline items in the list.
    if (functionId == kOfflineParameterize) {
        GetOfflineComponents();
        set = m_OfflineComponents;
        title = LoadResourceText(1501);
        if (!m_Params)
            makeParams();
        if (m_Params->PrmUseConnectionMenu())
            addPrintMenu(kConnectionMenu);
        addOfflineMenuItems(*set, standardMenu(kOfflineMenu), list);
    } else if (functionId == kTrend) {
        // The list stays empty on purpose: the trend is recognised again by its id below, before
        // the list is looked at.
        set = m_OnlineComponents;
        title = LoadResourceText(kTrendTitleText);
    } else if (const auto* function = menuFunction(functionId)) {
        if (function->online) {
            set = m_OnlineComponents;
        } else {
            GetOfflineComponents();
            set = m_OfflineComponents;
        }
        title = function->titleText ? LoadResourceText(function->titleText)
                                    : std::string(function->title);
        addPrintMenu(standardMenu(function->menu));
    } else {
        std::string label;
        std::string startEntry;
        bool onlineUse = false;
        // The call fills label, start entry and online use. If it knows no such id, the set stays
        // null and the list empty, which leads to the last branch below.
        if (FDTObjectsConst::GetRegisteredFunction(functionId, m_DDClass + ".DDDataModel", label,
                                                   startEntry, onlineUse)) {
            title = CompatLanguageText(label, Variant(m_LanguageCode));
            set = onlineUse ? m_OnlineComponents : m_OfflineComponents;
            addPrintMenu(TextBeforeOptions(startEntry));
        }
    }

    // While the document is written the views of the device image hold still.
    CLockObject lock;
    // The lock object is local to the function, so it spans the drawing of the trend, the writing
    // and the restoring of the progress title.
    if (m_OnlineComponents)
        lock.SetLock(m_OnlineComponents->DDGUI());

    // Builds a fresh writer for each document. shared_from_this requires that this instance is
    // already owned by a shared_ptr; otherwise it throws.
    const auto writer = [&] {
        auto documentation = std::make_unique<clsDocumentation>();
        documentation->SetSchemaPath(m_SchemaPath);
        documentation->SetModelProvider(
            std::static_pointer_cast<IFdtModelProvider>(shared_from_this()));
        documentation->SetComponentModel(set);
        return documentation;
    };
    // The set is not null in either caller: printTrend gives a picture only when online components
    // exist, and the list gets entries only from a set. Errors while reporting are dropped, so
    // they cannot replace the answer.
    const auto reportPrintError = [&](const std::string& description) {
        ignoreErrors([&] {
            set->DDGUI()->EvaluationError("Error On Printing: " +
                                          CompatFilterCtrlChars(description));
        });
    };

    if (functionId == kTrend) {
        if (const auto picture = printTrend()) {
            try {
                answer = writer()->GetTrend(title, picture->string());
            } catch (const std::exception&) {
                reportPrintError(currentError().description());
            }
        }
    } else if (list.Count() > 0) {
        // The progress title is borrowed for the printing text. It is read before it is
        // overwritten; if the read fails, the write is skipped too and there is nothing to
        // restore.
        const auto database = set->DDWorkerDB();
        const DDObjectRef progressTitle(kProgressTitle, DDObjectKind::Variable);
        std::optional<WorkerDBEntry> savedTitle;
        ignoreErrors([&] {
            savedTitle = database->ReadObject(progressTitle);
            database->WriteValue(progressTitle, Variant(LoadResourceText(kPrintingText)));
        });
        try {
            answer = writer()->GetDocumentation(&list, title);
        } catch (const std::exception&) {
            reportPrintError(currentError().description());
        }
        // Reached after success and after a caught error alike, because the handler above does not
        // rethrow. The stored value is put back first, and then the display is told to show it.
        if (savedTitle)
            ignoreErrors([&] {
                database->WriteObject(*savedTitle);
                set->DDGUI()->ShowObject(*savedTitle);
            });
    } else {
        // The null list makes the title the whole message, for example "No parameters defined for
        // function Id : 300".
        ignoreErrors([&] {
            answer = writer()->GetDocumentation(
                nullptr, ReplaceAll(kNoParameters, "__ID__", std::to_string(functionId)));
        });
    }
    return answer;
}

void clsFDT12BusinessObject::addOfflineMenuItems(CDDComponents& set, const std::string& menuName,
                                                 platform::hart::DDList& list) {
    const auto printMenu = GetPrintMenu(menuName, set);
    if (!printMenu)
        return;
    const auto guard = set.DDKernelExtension();
    // Each item on its own, so that the document shows them side by side rather than nested
    // below the menu; whatever is no menu or variable (a method) has no values to show.
    for (const auto& item : printMenu->MakeMenu().Items()) {
        const auto& reference = item.Reference();
        std::optional<WorkerDBEntry> entry;
        if (reference.Kind() == DDObjectKind::Menu) {
            const auto menu = guard->GetMenu(reference);
            // A menu or variable that cannot be fetched ends the whole document with an error,
            // whereas a failing Add further down skips just the one item.
            if (!menu)
                throw ComError(platform::com::E_FAIL, "clsFDT12BusinessObject",
                               "Cannot get menu " + reference.Name());
            entry.emplace(*menu);
        } else if (reference.Kind() == DDObjectKind::Variable) {
            const auto variable = guard->GetVariable(reference);
            if (!variable)
                throw ComError(platform::com::E_FAIL, "clsFDT12BusinessObject",
                               "Cannot get variable " + reference.Name());
            entry.emplace(*variable);
        }
        if (entry)
            ignoreErrors([&] { list.Add(std::move(*entry)); });
    }
}

// Lets the online view draw the trend into a file and returns the path of a private copy. Each
// missing precondition, such as no components, no printing interface or no file, gives an empty
// result instead of an error.
std::optional<std::filesystem::path> clsFDT12BusinessObject::printTrend() {
    if (!m_OnlineComponents)
        return std::nullopt;
    std::shared_ptr<platform::hart::IDDPrint> printer;
    ignoreErrors([&] {
        printer = std::dynamic_pointer_cast<platform::hart::IDDPrint>(m_OnlineComponents->DDGUI());
    });
    if (!printer)
        return std::nullopt;
    // The menu name doubles as print id. A name without options, say "trend", becomes "trend
    // [TSYHKV_H__301Ctrl.ctrlStdTrend]"; one that already names its view is used as it is.
    auto printId = GetKernelInformation()->MenuName(kTrendMenu);
    std::string view;
    ignoreErrors([&] { view = OptionsText(printId, ""); });
    if (view.empty())
        printId += kTrendView;
    // On success the result holds the path of the drawn file as text; an empty path counts as no
    // picture.
    Variant result;
    if (!printer->DoPrint(printId, kTrendPrintType, result))
        return std::nullopt;
    std::string printed;
    ignoreErrors([&] { printed = result.toString(); });
    if (printed.empty())
        return std::nullopt;
    // The picture belongs to the view that drew it; the document refers to a copy of the
    // instance's own, which lives as long as the instance. The instance never deletes a file it
    // has not made.
    const std::filesystem::path source(platform::win::toNativeSeparators(printed));
    // With an error code the file system calls report failure through their return value, so a
    // missing file ends in an empty result rather than an exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return std::nullopt;
    // The copy keeps the extension of the source. Without overwrite_existing, copy_file would fail
    // on a target that already exists.
    const auto copy = CreateTempFile(source.extension().string());
    if (!std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing,
                                    error))
        return std::nullopt;
    return copy;
}

} // namespace lib
