#pragma once

#include "platform/hart/DDObjectRef.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace lib {
class CDDComponents;
class CDDCommWrapper;
} // namespace lib

namespace platform::fdt {
class IFdtCommunication;
}

namespace platform::hart {
class IDDKernel;
}

namespace testsupport {

/// The device image of one DD, connected: an online component set created by ProgID, its DD
/// loaded, its command channel given the frame's HART channel and connected to the device at
/// the data set's polling address. What the kernel reads through it travels to the device.
///
/// Opening and closing wait for the frame's answers in the thread's dispatcher
/// (Dispatcher::current(): the frame host installs a SystemClock one, tests a virtual one), so
/// call them from the application's loop, not from inside a synchronous wait.
///
/// Usage:
///     auto session = OnlineSession::open(channel);        // raises when no device answers
///     auto pressure = session->kernel()->ReadVariable(ref);
///     session->close();                                   // or let it go
class OnlineSession {
public:
    /// The class of the sample DD library's data model.
    static constexpr std::string_view kSampleDataModel = "SamplePT7.DDDataModel";
    /// How long close() waits for the frame to confirm the disconnect.
    static constexpr std::chrono::milliseconds kDisconnectWait{5000};

    /// What the caller attaches to the built set before it is given the frame's channel (a
    /// model provider, a listener of the channel's online states, a message control).
    using Preparation = std::function<void(lib::CDDComponents&, lib::CDDCommWrapper&)>;

    /// Builds the online set of `dataModelClass`, runs `prepare` on it and connects it through
    /// `communication`. Raises ComError when the set cannot be built (an unknown DD class: 429)
    /// or no device answers the connect request (E_FAIL, naming the polling address); what was
    /// built is ended before the error leaves.
    static std::unique_ptr<OnlineSession>
    open(std::shared_ptr<platform::fdt::IFdtCommunication> communication,
         std::string_view dataModelClass = kSampleDataModel, const Preparation& prepare = {});

    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    /// The component set; nullptr once closed.
    const std::shared_ptr<lib::CDDComponents>& components() const noexcept { return m_set; }
    /// The kernel as the DTM calls it, through the set's kernel guard; nullptr once closed.
    std::shared_ptr<platform::hart::IDDKernel> kernel() const;
    /// The set's command channel; nullptr once closed.
    std::shared_ptr<lib::CDDCommWrapper> channel() const;
    /// True while the channel is connected to the device.
    bool connected() const;
    /// The reference of the DD's variable `name`, found in any case and spelt as the DD spells
    /// it (its commands know it by that spelling); nullopt when the DD has no variable of that
    /// name or the session is closed.
    std::optional<platform::hart::DDObjectRef> variable(const std::string& name) const;

    /// Disconnects (waiting up to kDisconnectWait for the frame), takes the frame's channel back
    /// from the set and ends the set. Never raises; a second call does nothing.
    void close() noexcept;

private:
    OnlineSession() = default;
    void build(std::string_view dataModelClass);
    void connect(std::shared_ptr<platform::fdt::IFdtCommunication> communication);

    std::shared_ptr<lib::CDDComponents> m_set;
};

} // namespace testsupport
