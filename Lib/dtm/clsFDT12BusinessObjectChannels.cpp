// The process channels of a clsFDT12BusinessObject instance.
#include "Lib/dtm/clsFDT12BusinessObject.h"

#include "Lib/common/FileUtil.h"
#include "Lib/common/clsFDT12SimpleChannel.h"
#include "Lib/database/CDDComponents.h"
#include "platform/fdt/ChannelCollection.h"
#include "platform/hart/KernelInformation.h"

namespace lib {

namespace {

struct ChannelRow {
    const char* name;
    const char* id;
    std::uint8_t length;
    const char* type;
};

// The ids are those the parameter document names in its channel references.
constexpr ChannelRow kChannels[] = {
    {"PV_PRIMARY_VARIABLE", "PV_PRIMARY_VARIABLE_ID", 4, "float"},
    {"PV_PRIMARY_VARIABLE_UNIT", "PV_PRIMARY_VARIABLE_UNIT_ID", 1, "byte"},
};

} // namespace

std::shared_ptr<platform::fdt::IFdtChannelCollection> clsFDT12BusinessObject::GetChannels() {
    using Answer = std::shared_ptr<platform::fdt::IFdtChannelCollection>;
    return stateChecked(DtmEntry::GetChannels, Answer(), [&]() -> Answer {
        const auto collection = std::make_shared<platform::fdt::ChannelCollection>();
        m_ChannelCollection = collection;
        const auto offline = GetOfflineComponents();
        // One folder rule for every DD-folder file, so that the channels name the folder the
        // language and catalogue files come from.
        const auto folder = GetDDFolder(*GetKernelInformation());
        for (const auto& row : kChannels) {
            const auto channel = std::make_shared<clsFDT12SimpleChannel>();
            channel->SetComponentModel(offline);
            channel->SetBusinessObject(shared_from_this());
            channel->SetDDFolder(folder);
            channel->InitChannel(m_SystemTag, row.name, row.name, row.id, row.length, row.type);
            collection->Add(channel, row.id);
        }
        TraceFdtCall("IDtmChannel_GetChannels: function finished");
        m_ChannelCollection.reset();
        return collection;
    });
}

} // namespace lib
