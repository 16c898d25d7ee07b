#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace platform::com {

using HRESULT = std::int32_t;

// HRESULTs used across the system.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
inline constexpr HRESULT INET_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x800C0006u);

// Run-time error numbers of the classic automation runtime; callers and stored messages rely
// on these small numbers.
inline constexpr HRESULT kInvalidProcedureCall = 5;
inline constexpr HRESULT kOverflow = 6;
inline constexpr HRESULT kSubscriptOutOfRange = 9;
inline constexpr HRESULT kTypeMismatch = 13;
inline constexpr HRESULT kInvalidUseOfNull = 94;
inline constexpr HRESULT kCannotCreateObject = 429;
inline constexpr HRESULT kMemberNotSupported = 438;
inline constexpr HRESULT kDuplicateKey = 457;

/// The one exception type of the system: a COM error with its HRESULT number, the source that
/// raised it and a description.
class ComError : public std::exception {
public:
    ComError(HRESULT number, std::string source, std::string description);
    explicit ComError(HRESULT number);

    HRESULT number() const noexcept { return m_number; }
    const std::string& source() const noexcept { return m_source; }
    const std::string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HRESULT m_number;
    std::string m_source;
    std::string m_description;
    std::string m_what;
};

/// The description the runtime gives a bare error number ("Overflow" for 6, ...); empty when
/// unknown.
std::string standardDescription(HRESULT number);

/// Upper-case hexadecimal text of an HRESULT without leading zeros ("80004005").
std::string hresultHex(HRESULT number);

/// Turns any exception in flight into a ComError: a ComError stays as it is, another
/// std::exception becomes E_FAIL with its what() text. Call only inside a catch block.
ComError currentError();

/// Runs `step` and swallows a ComError or std::exception it raises; true when it succeeded.
/// For release paths where every step must run even if an earlier one fails.
template <class Step> bool ignoreErrors(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// Runs `step` and hands a failure to `onError(const ComError&)` instead of propagating it.
template <class Step, class OnError> bool trapErrors(Step&& step, OnError&& onError) noexcept {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const std::exception&) {
        try {
            std::forward<OnError>(onError)(currentError());
        } catch (const std::exception&) {
        }
        return false;
    }
}

} // namespace platform::com
