// Feeds arbitrary text to the XML reader. Besides the sanitizers' findings it stops when a
// refused text has no reason or a place outside the text, or when an accepted document, saved
// and loaded again, is refused or saves differently: what the reader accepts must survive the
// way back unchanged.

#include "fuzz/FuzzSupport.h"
#include "platform/xml/Document.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using platform::xml::Document;

using fuzzsupport::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Document doc;
    if (!doc.loadXML(input)) {
        const auto& error = doc.parseError();
        check(error.errorCode != 0 && !error.reason.empty());
        check(error.line >= 0 &&
              error.line <= 1 + static_cast<long>(std::count(input.begin(), input.end(), '\n')));
        check(!doc.documentElement());
        return 0;
    }
    check(static_cast<bool>(doc.documentElement()));
    const std::string saved = doc.xml();
    Document reread;
    check(reread.loadXML(saved));
    check(reread.xml() == saved);
    check(reread.documentElement().text() == doc.documentElement().text());
    return 0;
}
