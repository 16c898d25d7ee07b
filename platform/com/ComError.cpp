/*
 * Builds the exception that carries an error number, source and description, and turns other
 * standard exceptions into it. The full message is composed once, at construction, from a
 * description given by the caller or looked up by number.
 */
#include "platform/com/ComError.h"

#include <cstdio>

namespace platform::com {

namespace {

// Empty parts drop out with their separators: 13 without a source gives "error 13 (0xD): Type
// mismatch".
std::string composeWhat(HRESULT number, const std::string& source, const std::string& description) {
    std::string text = "error " + std::to_string(number) + " (0x" + hresultHex(number) + ")";
    if (!source.empty())
        text += " in " + source;
    if (!description.empty())
        text += ": " + description;
    return text;
}

} // namespace

// The message reads the members, since the parameters are already moved from; m_what must
// therefore stay declared last.
ComError::ComError(HRESULT number, std::string source, std::string description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
      m_what(composeWhat(m_number, m_source, m_description)) {}

ComError::ComError(HRESULT number) : ComError(number, std::string(), standardDescription(number)) {}

std::string standardDescription(HRESULT number) {
    switch (number) {
    case kInvalidProcedureCall:
        return "Invalid procedure call or argument";
    case kOverflow:
        return "Overflow";
    case kSubscriptOutOfRange:
        return "Subscript out of range";
    case kTypeMismatch:
        return "Type mismatch";
    case kInvalidUseOfNull:
        return "Invalid use of Null";
    case kCannotCreateObject:
        return "ActiveX component can't create object";
    case kMemberNotSupported:
        return "Object doesn't support this property or method";
    case kDuplicateKey:
        return "This key is already associated with an element of this collection";
    case E_NOTIMPL:
        return "Not implemented";
    case E_FAIL:
        return "Unspecified error";
    case E_INVALIDARG:
        return "The parameter is incorrect";
    case E_UNEXPECTED:
        return "Catastrophic failure";
    default:
        return std::string();
    }
}

std::string hresultHex(HRESULT number) {
    // Eight digits and the terminator fit; the unsigned cast prints -2147467259 as 80004005.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(number));
    return buffer;
}

ComError currentError() {
    try {
        // Rethrowing with no exception in flight ends in std::terminate; a type outside
        // std::exception passes through to the caller.
        throw;
    } catch (const ComError& e) {
        return e;
    } catch (const std::exception& e) {
        return ComError(E_FAIL, "C++", e.what());
    }
}

} // namespace platform::com
