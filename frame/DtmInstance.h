#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace lib {
class CDDComponents;
}

namespace platform::fdt {
class IFdtCommunication;
}

namespace platform::hart {
class DDMenu;
}

namespace frame {

class FdtFrame;

/// One DTM instance as the frame runs it for a command of the tool, reached through its FDT
/// interfaces: open() creates it by ProgID, starts it (Environment, InitNew, Config with the
/// frame's user) and hands it the communication channel, on which the DTM connects by itself;
/// transfer() asks it for an upload or a download and turns the thread's dispatcher until the
/// DTM reports the end; close() releases the channel and the instance as a frame does.
///
/// The data set the transfers fill and empty is read and edited through the DTM's model
/// provider (the inward interface its own views use): the frame holds the data-set lock for the
/// instance it runs, so edits made between transfers are the frame's own.
///
/// Failures are reported on `err` as the prefix followed by what went wrong; the DTM's own
/// messages reach `err` through the frame. Destroying an open instance closes it.
class DtmInstance {
public:
    /// The system tag the tool gives its instance.
    static constexpr char kSystemTag[] = "DTM-1";
    /// How long a transfer may take before the frame cancels it: time enough for a device that
    /// answers "busy" to every command of an upload.
    static constexpr std::chrono::minutes kTransferWait{10};

    enum class Transfer { Upload, Download };

    DtmInstance(std::shared_ptr<FdtFrame> frame, std::ostream& err, std::string prefix);
    ~DtmInstance();
    DtmInstance(const DtmInstance&) = delete;
    DtmInstance& operator=(const DtmInstance&) = delete;

    /// Creates and starts the instance and gives it `communication`. False, with the reason
    /// reported, when the DTM cannot be made or refuses a step.
    bool open(const std::shared_ptr<platform::fdt::IFdtCommunication>& communication);
    /// Asks for the transfer and waits for its end; true when the DTM reports success. A
    /// refused request, a reported failure and a transfer that outlasts kTransferWait (it is
    /// cancelled then) answer false, with the reason reported.
    bool transfer(Transfer kind);
    /// Releases the communication and the instance, waiting for the DTM's confirmations. True
    /// when the DTM confirmed each step; a second call does nothing and answers true.
    bool close();
    /// close() at the end of a command that comes to `exitCode`: answers it, or 1 when the DTM
    /// did not confirm its release.
    int finish(int exitCode);

    /// The instance's data set; nullptr before open() or after close(). Raises the DTM's error
    /// when its data set cannot be built.
    std::shared_ptr<lib::CDDComponents> dataSet() const;
    /// The menu of the variables that an upload reads and a download writes, as the data set's
    /// DD names it. Raises ComError E_FAIL when the DD has none.
    platform::hart::DDMenu transferMenu() const;
    /// The language the data set shows its texts in (empty for English).
    std::string language() const;
    /// Reports `problem` on `err` after the prefix, as the instance reports its own failures.
    void report(const std::string& problem) const;

private:
    std::shared_ptr<FdtFrame> m_frame;
    std::ostream& m_err;
    std::string m_prefix;
    bool m_open = false;
};

} // namespace frame
