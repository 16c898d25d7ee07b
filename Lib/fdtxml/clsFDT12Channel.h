#pragma once

#include "Lib/common/PlatformNames.h"
#include "Lib/fdtxml/clsXmlChannelConverter.h"
#include "platform/fdt/IFdtChannel.h"
#include "platform/hart/DDVariable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lib {

class CDDComponents;
class IFdtModelProvider;

/// An FDT process channel for one DD variable of the device (the primary variable, say): it
/// answers its path and the HART channel document, filled from the template
/// "fdthart_variable.xml" with the variable's type, enumeration, HART read and write commands
/// (the templates "fdthart_command<n>.xml"), the DD library's identity and the frame's system
/// tag. Channels of the same class may be attached as its alarm, range and unit channels; the
/// document refers to them by name. It never writes to the device or the data set, and it takes
/// no channel document from the frame.
///
/// Created by ProgID and set up with InitNew; the document is built afresh at each request.
/// Every answer is traced at level 0 through the component set's GUI bridge.
class clsFDT12Channel : public platform::fdt::IFdtChannel {
public:
    static constexpr std::string_view ProgID = "TSYHKV_H__301Lib.clsFDT12Channel";

    /// The name given to InitNew; the channel's identifier in documents.
    const std::string& ChannelName() const noexcept { return m_ChannelName; }
    /// Whether the frame may not reassign the channel; true until set otherwise.
    void SetProtected(bool value) noexcept { m_Protected = value; }
    /// The related channels. The alarm channel is only kept; a unit-range channel needs both
    /// range channels when the document is built.
    void SetAlarmCode(std::shared_ptr<clsFDT12Channel> channel) {
        m_AlarmCode = std::move(channel);
    }
    void SetLowerRange(std::shared_ptr<clsFDT12Channel> channel) {
        m_LowerRange = std::move(channel);
    }
    void SetUpperRange(std::shared_ptr<clsFDT12Channel> channel) {
        m_UpperRange = std::move(channel);
    }
    void SetUnitRange(std::shared_ptr<clsFDT12Channel> channel) {
        m_UnitRange = std::move(channel);
    }

    /// Binds the channel to its set, the business object (for the system tag) and the variable
    /// it stands for, with the HART commands that read and write it (-1: none).
    void InitNew(const std::string& ChannelName, const std::shared_ptr<CDDComponents>& Model,
                 const std::shared_ptr<IFdtModelProvider>& ModelProvider,
                 const platform::hart::DDVariable& Variable, std::int16_t ReadCommand,
                 std::int16_t WriteCommand);

    // IFdtChannel
    /// "FDT\" and the channel name.
    std::string GetChannelPath() override;
    /// The channel document for the HART protocol id (exactly, without braces); "<FDT/>" for any
    /// other protocol. Raises E_POINTER before InitNew, the frame error E_FAIL when the DD
    /// library has no registry key, and the errors of the DD objects it reads.
    std::string GetChannelParameters(const std::string& parameterPath,
                                     const std::string& protocolId) override;
    /// Takes nothing over: answers false.
    bool SetChannelParameters(const std::string& parameterPath, const std::string& protocolId,
                              const std::string& xmlDocument) override;

    /// The text of the command template of HART command `number`; one blank for -1 (no command)
    /// and the empty text when there is no such template.
    static std::string ReadCommandTemplate(std::int16_t number);

private:
    std::string channelDocument();
    std::string ranges() const;
    void trace(const std::string& text) const;

    std::weak_ptr<CDDComponents> m_ComponentModel;
    std::unique_ptr<clsXmlChannelConverter> m_XmlChannelConverter;
    std::weak_ptr<IFdtModelProvider> m_ModelProvider;
    std::optional<platform::hart::DDVariable> m_Variable;
    std::string m_ChannelName;
    std::int16_t m_ReadCommand = -1;
    std::int16_t m_WriteCommand = -1;
    std::shared_ptr<clsFDT12Channel> m_AlarmCode;
    std::shared_ptr<clsFDT12Channel> m_LowerRange;
    std::shared_ptr<clsFDT12Channel> m_UpperRange;
    std::shared_ptr<clsFDT12Channel> m_UnitRange;
    bool m_Protected = true;
};

} // namespace lib
