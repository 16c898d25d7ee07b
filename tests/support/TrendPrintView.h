#pragma once

#include "tests/support/ConsoleView.h"

#include "platform/hart/IDDPrint.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

/// Stands in for the trend view while the frame host documents the trend: registered with the GUI
/// bridge of the device image, it answers the bridge's print requests with a picture file of the
/// requested size, as the real view renders its chart. It draws no curves: the picture is a white
/// Windows bitmap. Only the kind "BMP" with a width and a height from 1 to 4096 is printed; any
/// other print type answers False and leaves the result as it was.
///
/// The pictures are temporary files of the view ("TSY", random characters, ".BMP" in the
/// temporary folder); it deletes them when it ends. Whoever puts one into a document keeps a copy.
class TrendPrintView : public ConsoleView, public platform::hart::IDDPrint {
public:
    explicit TrendPrintView(std::ostream& messages);
    ~TrendPrintView() override;
    TrendPrintView(const TrendPrintView&) = delete;
    TrendPrintView& operator=(const TrendPrintView&) = delete;

    bool DoPrint(const std::string& FunctionID, const std::string& PrintType,
                 platform::com::Variant& PrintResult) override;

    /// The FunctionID of every print request, in order.
    const std::vector<std::string>& printIds() const noexcept { return m_printIds; }
    /// The pictures printed so far.
    const std::vector<std::filesystem::path>& pictures() const noexcept { return m_pictures; }

private:
    std::vector<std::string> m_printIds;
    std::vector<std::filesystem::path> m_pictures;
};

} // namespace testsupport
