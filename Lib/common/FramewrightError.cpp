/*
 * Turns a frame error number and a text into a German message and throws both as a ComError. The
 * number is settled before the message is looked up, so the two belong together.
 */
#include "Lib/common/FramewrightError.h"

#include <cstdint>

namespace lib {

std::string FrameErrorDescription(HRESULT number, std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    // The failure codes have the top bit set, so the signed number is compared as unsigned to
    // match the labels.
    switch (static_cast<std::uint32_t>(number)) {
    case 0x80041000u:
        return "Ungültiger Downloadparameter " + std::string(text);
    case 0x80041001u:
        return "Ungültiger Uploadparameter " + std::string(text);
    case 0x80041002u:
        // "%s" is part of the stored message and is not filled in.
        return "Der Gerätetyp " + quoted + " wird vom Treiber %s nicht unterstützt";
    case 0x80041003u:
        return "Der Benutzerinterfacetyp " + quoted + " wird vom Treiber " + std::string(text) +
               " nicht unterstützt";
    case 0x80041004u:
        return "Benutzer Abbruch!";
    // These two numbers have no wording of their own: the text is the whole message.
    case 0x80041005u:
    case 0x80041006u:
        return std::string(text);
    case 0x80045002u:
        return "Kommunikation fehlgeschlagen (" + std::string(text) + ")";
    case 0x80045003u:
        return "Kommunikations TIMEOUT";
    default:
        return "Unbekannter Fehler";
    }
}

void RaiseFrameError(HRESULT number, std::string_view text) {
    if (number == platform::com::S_OK)
        number = platform::com::E_FAIL;
    // Number 0 arrives here as E_FAIL, which has no case above, so it reads "Unbekannter Fehler"
    // and the text is not shown.
    throw ComError(number, std::string(kFrameErrorSource), FrameErrorDescription(number, text));
}

} // namespace lib
