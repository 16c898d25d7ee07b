#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/common/QuietGuiControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lib {

class IFdtModelProvider;

/// Shows the user messages of DD methods through the FDT frame, for a DTM that may not open
/// dialogs of its own. A critical message goes to the frame as an error message; any other one
/// becomes an FDT user-dialog document, filled from the template "FdtDialogMessage.xml", which
/// the frame's IDtmDialog shows; its reply tells the button pressed and, for a message with an
/// input variable, the value entered. The other IDDDTMGUI members do nothing.
///
/// The business object makes one and initialises it with itself; the control library's message
/// object sets the component set and hands its messages on. Both references are weak: the
/// provider never keeps the business object or the set alive.
class clsFdtDialogProvider : public QuietGuiControl {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.clsFdtDialogProvider";
    static constexpr std::string_view CLSID = "{1B002619-8094-4A15-8A59-2FC50F04AE3F}";
    /// The id of the class interface (Initialize, ModelProvider, PrivateDialogsEnabled).
    static constexpr std::string_view IID = "{9A748B6A-6B57-4C19-ACFF-81EEA3B96AB8}";
    /// What the frame hears when it offers no dialog or its dialog fails.
    static constexpr std::string_view kNoDialogMessage =
        "Parent Container doesn't support IDtmDialog interface";

    // Class interface
    void Initialize(const std::shared_ptr<IFdtModelProvider>& ModelProvider);
    std::shared_ptr<IFdtModelProvider> ModelProvider() const { return m_ModelProvider.lock(); }
    /// True without a model provider, else the provider's answer.
    bool PrivateDialogsEnabled() const;

    // IDDDTMGUI: what the provider acts on; the rest is a quiet control's.
    /// Stores the set whose GUI bridge gives the language; nullptr also drops the model provider.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) override;
    std::shared_ptr<platform::hart::IDDComponents> ComponentModel() override {
        return m_ComponentModel.lock();
    }
    /// Shows the message through the frame; `DisplayId`, `HelpString` and `DelayTime` are not
    /// used. The prompt is taken in the language of the set's GUI bridge. Icon 16 (critical) goes
    /// to IDtmEvents::OnErrorMessage and answers 0. Any other icon sends the dialog document (a
    /// question for 32 and 80, an exclamation for 48, an information for 64 and every other icon,
    /// all with OK and Cancel) with the input variable, when there is one, to
    /// IDtmDialog::UserDialog. The answer is 0 when the frame's reply says "buttonOk",
    /// else -2; -2 also when the frame offers no dialog or its dialog fails, which it is told with
    /// kNoDialogMessage. The value entered becomes the input variable's value: numbers of the
    /// integer data types as 32-bit integers (unsigned ones up to 4294967295), a number that does
    /// not fit as its text, the bits of a bit enumeration from the entries of an fdt:Variable
    /// or else of the fdt:BitVariable, every other type as the XML converter reads it; a reply
    /// without a value leaves the variable as it is.
    /// Raises E_POINTER without a component set or model provider; a reply that cannot be read
    /// raises the XML wrapper's error.
    std::int32_t
    ShowUserMessage(std::int32_t& DisplayId, std::int32_t Icon, const std::string& Title,
                    const std::string& Prompt, const std::string& HelpString,
                    std::int32_t DelayTime,
                    const std::shared_ptr<platform::hart::DDVariable>& InputVar) override;

private:
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
};

} // namespace lib
