/*
 * Picks notices out of the recorded list by their variant type, in the order they came, and reads
 * audit-trail XML into values. The static parser stores nothing: its results reach the queries
 * only through add().
 */
#include "frame/DtmNotices.h"

#include "frame/FdtXml.h"

#include <pugixml.hpp>

namespace frame {

// Label "Damping", display "2.5" and unit "s" give "Damping = 2.5 s"; an empty unit leaves no
// trailing blank.
std::string DtmNotices::ValueTaken::text() const {
    return label + " = " + display + (unit.empty() ? "" : " " + unit);
}

std::vector<DtmNotices::ValueTaken> DtmNotices::valuesTaken() const {
    std::vector<ValueTaken> values;
    for (const auto& notice : m_notices)
        if (const auto* value = std::get_if<ValueTaken>(&notice))
            values.push_back(*value);
    return values;
}

std::vector<std::string> DtmNotices::errorMessages() const {
    std::vector<std::string> texts;
    for (const auto& notice : m_notices)
        if (const auto* message = std::get_if<ErrorMessage>(&notice))
            texts.push_back(message->text);
    return texts;
}

// The first matching end wins. A failed request gives an optional holding false, which is not the
// same as nullopt.
std::optional<bool> DtmNotices::jobEnd(std::string_view invokeId) const {
    for (const auto& notice : m_notices)
        if (const auto* end = std::get_if<JobEnd>(&notice); end && end->invokeId == invokeId)
            return end->success;
    return std::nullopt;
}

std::vector<DtmNotices::ValueTaken> DtmNotices::valuesTakenIn(const std::string& document) {
    std::vector<ValueTaken> values;
    pugi::xml_document parsed;
    if (!parsed.load_string(document.c_str()))
        return values;
    // Elements match under any namespace prefix, the attributes below only with the literal
    // "fdt:".
    for (const auto& found : parsed.select_nodes("//*[local-name()='AuditTrailVariableEvent']")) {
        const auto event = found.node();
        // A change of the instance's own data set is no value the device took.
        if (std::string_view(event.attribute("fdt:descriptor").as_string()) != "Device")
            continue;
        // Without a ChangedTo child, pugixml's null nodes yield empty strings, so the event still
        // adds an entry, with display and unit empty.
        const auto to = event.select_node("*[local-name()='ChangedTo']/*").node();
        const auto unit = to.select_node(".//*[local-name()='Variable']/*").node();
        // The display is padded to the DD's width.
        values.push_back({event.attribute("fdt:name").as_string(),
                          withoutBlanksAtEnds(to.attribute("fdt:display").as_string()),
                          unit.attribute("name").as_string()});
    }
    return values;
}

} // namespace frame
