#pragma once

#include "Lib/common/interfaces/JobEngineOwner.h"
#include "tests/support/BusinessObjectDouble.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lib {
class CAsnycDataHandler;
class CDDComponents;
class CPlinthParams;
} // namespace lib

namespace testsupport {

/// The business-object double with a job engine, as the business object drives it until the
/// library's own one exists: it owns the engine (made with it, so its timer runs from the start),
/// owns the two component sets a test gives it, and answers what the engine asks of its owner
/// (JobEngineOwner). The frame's release requests queue the release jobs, as the business object
/// does once it has built its data set.
class EngineBusinessObject : public BusinessObjectDouble, public lib::JobEngineOwner {
public:
    /// Needs the thread's dispatcher (the engine starts its timer).
    EngineBusinessObject();
    ~EngineBusinessObject() override;

    std::shared_ptr<lib::CAsnycDataHandler> engine;
    std::shared_ptr<lib::CPlinthParams> params;
    /// Invoke ids of the user interfaces the frame holds open, in opening order; a test takes
    /// one out where the frame would release it.
    std::vector<std::string> openFunctions;
    int terminations = 0;
    /// The online actions, in order: "begin <id> <kind>", "end <id> <kind> <true|false>".
    std::vector<std::string> onlineActions;

    /// Takes the sets over and attaches the engine as the business object does once both exist:
    /// system tag, itself, its container's IDtmEvents and its configuration.
    void own(std::shared_ptr<lib::CDDComponents> offlineSet,
             std::shared_ptr<lib::CDDComponents> onlineSet);
    std::shared_ptr<lib::CDDComponents> offlineSet() const { return m_offline; }
    std::shared_ptr<lib::CDDComponents> onlineSet() const { return m_online; }

    // JobEngineOwner (DtmState is the one the command channel uses too)
    std::int32_t DtmState() override { return BusinessObjectDouble::DtmState(); }
    void SetDtmState(std::int32_t state) override { BusinessObjectDouble::SetDtmState(state); }
    /// As the business object: the engine's waiting step runs at once.
    void WakeJobEngine() override;
    std::vector<std::string> OpenFunctionIds() override { return openFunctions; }
    /// The frame's data-set lock is taken for the action and given back at its end.
    bool BeginOnlineAction(const std::string& invokeId, std::int32_t kind) override;
    void EndOnlineAction(const std::string& invokeId, std::int32_t kind, bool success) override;
    /// Detaches the engine and ends both sets, which the double then lets go.
    void PrepareTermination() override;

    // IDtm: without a data set the double answers at once; with one, the release jobs run.
    bool PrepareToReleaseCommunication() override;
    bool PrepareToRelease() override;

private:
    friend std::shared_ptr<EngineBusinessObject> addEngineBusinessObject(frame::FdtFrame&,
                                                                         const std::string&);

    std::weak_ptr<EngineBusinessObject> m_self;
    std::set<std::string> m_running; ///< online actions holding the data-set lock
    std::shared_ptr<lib::CDDComponents> m_offline;
    std::shared_ptr<lib::CDDComponents> m_online;
};

/// An engine business object owned by `frame` as the instance `systemTag`, given its container
/// with Environment.
std::shared_ptr<EngineBusinessObject> addEngineBusinessObject(frame::FdtFrame& frame,
                                                              const std::string& systemTag);

} // namespace testsupport
