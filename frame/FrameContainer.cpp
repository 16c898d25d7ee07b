#include "frame/FrameContainer.h"

#include "frame/FdtFrame.h"

#include "platform/com/ComError.h"
#include "platform/fdt/IDtmAuditTrailEvents.h"
#include "platform/fdt/IDtmDialog.h"
#include "platform/fdt/IDtmEvents.h"
#include "platform/fdt/IFdtActiveX.h"
#include "platform/fdt/IFdtBulkData.h"
#include "platform/fdt/IFdtContainer.h"
#include "platform/fdt/IFdtTopology.h"

#include <array>
#include <type_traits>
#include <utility>

namespace frame {

namespace {

using namespace platform::fdt;

/// What every facet of one container shares: the frame and the instance's tag.
class ContainerBase : public IFdtContainer {
public:
    ContainerBase(std::weak_ptr<FdtFrame> frame, std::string systemTag)
        : m_frame(std::move(frame)), m_tag(std::move(systemTag)) {}

    std::string GetXmlSchemaPath() override { return frame().GetXmlSchemaPath(m_tag); }
    bool LockDataSet(const std::string& systemTag) override {
        return frame().LockDataSet(m_tag, systemTag);
    }
    bool UnlockDataSet(const std::string& systemTag) override {
        return frame().UnlockDataSet(m_tag, systemTag);
    }
    bool SaveRequest(const std::string& systemTag) override {
        return frame().SaveRequest(m_tag, systemTag);
    }

protected:
    // For the facets: only the whole container sets the frame and the tag (a virtual base is
    // made by the most derived class alone).
    ContainerBase() = default;

    FdtFrame& frame() const {
        const auto frame = m_frame.lock();
        if (!frame)
            throw platform::com::ComError(platform::com::E_UNEXPECTED, "FrameContainer",
                                          "the frame of '" + m_tag + "' has closed");
        // The frame outlives the call: it is only ever ended by its owner, never from a call.
        return *frame;
    }
    const std::string& tag() const noexcept { return m_tag; }

private:
    std::weak_ptr<FdtFrame> m_frame;
    std::string m_tag;
};

template <class I> class Facet;

template <> class Facet<IDtmEvents> : public virtual ContainerBase, public IDtmEvents {
public:
    void OnErrorMessage(const std::string& systemTag, const std::string& errorMessage) override {
        frame().OnErrorMessage(tag(), systemTag, errorMessage);
    }
    void OnProgress(const std::string& systemTag, const std::string& title, std::int16_t percent,
                    bool show) override {
        frame().OnProgress(tag(), systemTag, title, percent, show);
    }
    void OnFunctionChanged(const std::string& systemTag) override {
        frame().OnFunctionChanged(tag(), systemTag);
    }
    void OnUploadFinished(const std::string& invokeId, bool success) override {
        frame().OnUploadFinished(tag(), invokeId, success);
    }
    void OnDownloadFinished(const std::string& invokeId, bool success) override {
        frame().OnDownloadFinished(tag(), invokeId, success);
    }
    void OnApplicationClosed(const std::string& invokeId) override {
        frame().OnApplicationClosed(tag(), invokeId);
    }
    void OnOnlineStateChanged(const std::string& systemTag, bool onlineState) override {
        frame().OnOnlineStateChanged(tag(), systemTag, onlineState);
    }
    void OnParameterChanged(const std::string& systemTag,
                            const std::string& parameterDocument) override {
        frame().OnParameterChanged(tag(), systemTag, parameterDocument);
    }
    void OnPreparedToRelease(const std::string& systemTag) override {
        frame().OnPreparedToRelease(tag(), systemTag);
    }
    void OnPreparedToReleaseCommunication(const std::string& systemTag) override {
        frame().OnPreparedToReleaseCommunication(tag(), systemTag);
    }
    void OnPrint(const std::string& systemTag, const std::string& invokeId) override {
        frame().OnPrint(tag(), systemTag, invokeId);
    }
    void OnInvokedFunctionFinished(const std::string& invokeId, bool success) override {
        frame().OnInvokedFunctionFinished(tag(), invokeId, success);
    }
};

template <> class Facet<IDtmDialog> : public virtual ContainerBase, public IDtmDialog {
public:
    std::string UserDialog(const std::string& systemTag, const std::string& xmlDocument) override {
        return frame().UserDialog(tag(), systemTag, xmlDocument);
    }
};

template <>
class Facet<IDtmAuditTrailEvents> : public virtual ContainerBase, public IDtmAuditTrailEvents {
public:
    bool OnStartTransaction(const std::string& systemTag) override {
        return frame().OnStartTransaction(tag(), systemTag);
    }
    void OnAuditTrailEvent(const std::string& systemTag, const std::string& xmlDocument) override {
        frame().OnAuditTrailEvent(tag(), systemTag, xmlDocument);
    }
    bool OnEndTransaction(const std::string& systemTag) override {
        return frame().OnEndTransaction(tag(), systemTag);
    }
};

template <> class Facet<IFdtTopology> : public virtual ContainerBase, public IFdtTopology {
public:
    std::shared_ptr<IDtm> GetDtmForSystemTag(const std::string& systemTag) override {
        return frame().GetDtmForSystemTag(tag(), systemTag);
    }
    bool ReleaseDtmForSystemTag(const std::string& systemTag) override {
        return frame().ReleaseDtmForSystemTag(tag(), systemTag);
    }
};

template <> class Facet<IFdtBulkData> : public virtual ContainerBase, public IFdtBulkData {
public:
    std::string GetInstanceRelatedPath(const std::string& systemTag) override {
        return frame().GetInstanceRelatedPath(tag(), systemTag);
    }
    std::string GetProjectRelatedPath(const std::string& systemTag) override {
        return frame().GetProjectRelatedPath(tag(), systemTag);
    }
};

template <> class Facet<IFdtActiveX> : public virtual ContainerBase, public IFdtActiveX {
public:
    bool OpenActiveXControlRequest(const std::string& systemTag,
                                   const std::string& functionCall) override {
        return frame().OpenActiveXControlRequest(tag(), systemTag, functionCall);
    }
    bool CloseActiveXControlRequest(const std::string& invokeId) override {
        return frame().CloseActiveXControlRequest(tag(), invokeId);
    }
};

/// Stands in for a left-out facet; each position has its own type, so that several can be bases.
template <int Position> class Absent {};

template <class I, unsigned Offered, int Position>
using Maybe = std::conditional_t<(Offered & (1u << Position)) != 0, Facet<I>, Absent<Position>>;

/// A container that is exactly the facets of `Offered`: what it leaves out, a cast cannot find.
template <unsigned Offered>
class Container final : public virtual ContainerBase,
                        public Maybe<IDtmEvents, Offered, 0>,
                        public Maybe<IDtmDialog, Offered, 1>,
                        public Maybe<IDtmAuditTrailEvents, Offered, 2>,
                        public Maybe<IFdtTopology, Offered, 3>,
                        public Maybe<IFdtBulkData, Offered, 4>,
                        public Maybe<IFdtActiveX, Offered, 5> {
public:
    Container(std::weak_ptr<FdtFrame> frame, std::string systemTag)
        : ContainerBase(std::move(frame), std::move(systemTag)) {}
};

static_assert(static_cast<unsigned>(FrameInterface::DtmEvents) == 1u << 0 &&
                  static_cast<unsigned>(FrameInterface::DtmDialog) == 1u << 1 &&
                  static_cast<unsigned>(FrameInterface::DtmAuditTrailEvents) == 1u << 2 &&
                  static_cast<unsigned>(FrameInterface::FdtTopology) == 1u << 3 &&
                  static_cast<unsigned>(FrameInterface::FdtBulkData) == 1u << 4 &&
                  static_cast<unsigned>(FrameInterface::FdtActiveX) == 1u << 5,
              "the container's bases follow the bits of FrameInterface");

using Maker = std::shared_ptr<IFdtContainer> (*)(std::weak_ptr<FdtFrame>, std::string);

template <unsigned Offered>
std::shared_ptr<IFdtContainer> make(std::weak_ptr<FdtFrame> frame, std::string systemTag) {
    return std::make_shared<Container<Offered>>(std::move(frame), std::move(systemTag));
}

template <unsigned... Offered>
constexpr std::array<Maker, sizeof...(Offered)>
makers(std::integer_sequence<unsigned, Offered...>) {
    return {&make<Offered>...};
}

} // namespace

std::shared_ptr<IFdtContainer> makeFrameContainer(std::weak_ptr<FdtFrame> frame,
                                                  std::string systemTag, unsigned offered) {
    static constexpr auto kMakers =
        makers(std::make_integer_sequence<unsigned, kAllFrameInterfaces + 1>());
    return kMakers[offered & kAllFrameInterfaces](std::move(frame), std::move(systemTag));
}

} // namespace frame
