#pragma once

#include "platform/hart/IDDDebugTracer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// One call on a trace object, kept as plain values.
struct TraceCall {
    std::string member; ///< "AddStack", "TraceStack", "ReleaseStack" or "TraceText"
    std::int32_t level = 0;
    std::string text;
    bool operator==(const TraceCall&) const = default;
};

/// An IDDDebugTracer that appends every call to a log shared with whoever made it (several trace
/// objects of one GUI bridge write into the bridge's log, in call order).
class RecordingDebugTracer : public platform::hart::IDDDebugTracer {
public:
    explicit RecordingDebugTracer(std::shared_ptr<std::vector<TraceCall>> log)
        : m_log(std::move(log)) {}

    std::int32_t TraceInfoLevel() override { return m_infoLevel; }
    void SetTraceInfoLevel(std::int32_t level) override { m_infoLevel = level; }
    std::int32_t AddStack(const std::string& text) override { return record("AddStack", 0, text); }
    std::int32_t TraceStack(const std::string& text) override {
        return record("TraceStack", 0, text);
    }
    std::int32_t ReleaseStack(const std::string& text) override {
        return record("ReleaseStack", 0, text);
    }
    std::int32_t TraceText(std::int32_t level, const std::string& text) override {
        return record("TraceText", level, text);
    }

private:
    std::int32_t record(const char* member, std::int32_t level, const std::string& text) {
        m_log->push_back({member, level, text});
        return 0;
    }

    std::shared_ptr<std::vector<TraceCall>> m_log;
    std::int32_t m_infoLevel = 1;
};

} // namespace testsupport
