#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/fdt/IFdtChannel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::hart {
class IDDComponents;
}

namespace lib {

class BusinessObjectLink;

/// One process channel of the DTM (the primary variable, or its unit) as the frame sees it: an
/// FDT channel document made from the template "channel_template_01.xml", a path in the frame's
/// topology, and the one attribute of the document the frame may set, whether the channel is
/// protected by a channel assignment.
///
/// The channel answers only while its business object is in a state in which data exist
/// (DtmState 4, 5, 7, 8 or 10); otherwise, and once the business object has gone, it answers an
/// empty text or false. Like every FDT entry point it never raises to the frame: a document it
/// cannot read is traced on the component set's GUI bridge and answered with an empty text or
/// false, and a refused document leaves the one it had.
///
/// Made by the business object for the frame, which holds it as long as it wants; the channel
/// refers to the business object and the component set without keeping them alive.
class clsFDT12SimpleChannel : public platform::fdt::IFdtChannel {
public:
    /// The DtmStates in which data exist: initialised with data, configured, connected,
    /// connecting, communication set.
    static bool isActiveState(std::int32_t dtmState) noexcept;

    /// The offline component set; its GUI bridge receives the channel's traces.
    void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model);
    /// The business object, asked for its DtmState at each call and, when it is a model provider,
    /// for the folder of the FDT schemas.
    void SetBusinessObject(const std::shared_ptr<BusinessObjectLink>& owner);
    /// Kept for the owner; the channel does not read it.
    void SetDDFolder(const std::string& folder) { m_DDFolder = folder; }
    const std::string& DDFolder() const noexcept { return m_DDFolder; }

    /// Keeps the channel's values, clears the protection and fills the channel document from the
    /// template ("$(NAME)", "$(TAG)", "$(ID)", "$(LENGTH)" in decimal, "$(TYPE)"; an empty document
    /// when the template cannot be read). The path becomes parentPath + "/" + id.
    void InitChannel(const std::string& parentPath, const std::string& name, const std::string& tag,
                     const std::string& id, std::uint8_t length, const std::string& type);

    // IFdtChannel
    std::string GetChannelPath() override;
    /// The channel document with "protectedByChannelAssignment" set to the current protection;
    /// empty when inactive, or when the document has no FDTChannel element with that attribute.
    /// Both arguments are ignored.
    std::string GetChannelParameters(const std::string& parameterPath,
                                     const std::string& protocolId) override;
    /// Takes `xmlDocument` as the channel document; an FDTChannel element in it sets the
    /// protection from its "protectedByChannelAssignment" (true for 1). False when inactive or
    /// when the document cannot be read, and the document kept is then the previous one. The
    /// first two arguments are ignored.
    bool SetChannelParameters(const std::string& parameterPath, const std::string& protocolId,
                              const std::string& xmlDocument) override;

private:
    bool isActive();
    std::string schemaPath();
    void trace(const std::string& member, const ComError& error);

    std::weak_ptr<platform::hart::IDDComponents> m_ComponentModel;
    std::weak_ptr<BusinessObjectLink> m_BusinessObject;
    std::string m_DDFolder;
    std::string m_ChannelDocument;
    std::string m_ChannelPath;
    std::string m_Name;
    std::string m_Tag;
    std::string m_Id;
    std::uint8_t m_Length = 0;
    std::string m_Type;
    bool m_Protected = false;
};

} // namespace lib
