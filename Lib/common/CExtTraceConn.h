#pragma once

#include "platform/hart/DDList.h"
#include "platform/hart/IDDExternalTracer.h"
#include "platform/hart/IDDExternalTracerCallBack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lib {

/// Joins one GUI bridge to the optional external tracer, an outside tool whose ProgID the
/// registry names. The bridge creates one with create(), hands it to its trace objects as their
/// IDDExternalTracer, and calls PrepareTermination() before it lets it go.
///
/// Without a tracer every call does nothing and the break requests answer 0. With one, the
/// call-stack calls pass when their stack level is at most StackLevelFilter(), TraceText when
/// its level is at most TraceLevelFilter(), everything else always. The tracer reads and sets
/// the filters through IDDExternalTracerCallBack; a new filter applies from the next call on.
///
/// A tracer is a debugging aid: what it raises while it is told something is dropped here, so a
/// faulty tracer loses traces but never breaks the kernel or database call that traced.
///
/// The tracer holds the connection through its callback and the connection holds the tracer:
/// that cycle lasts until PrepareTermination() or Terminate().
class CExtTraceConn : public platform::hart::IDDExternalTracer,
                      public platform::hart::IDDExternalTracerCallBack,
                      public std::enable_shared_from_this<CExtTraceConn> {
    struct Passkey {};

public:
    static constexpr std::string_view CLSID = "{B6CAA8AA-5749-47A3-BA61-6D2F108DBAF1}";
    /// The id of the class interface (CheckConnection ... PrepareTermination).
    static constexpr std::string_view IID = "{0D41A3B4-0E0B-4B37-959D-69F2C259D4BB}";
    /// The registry key and value that name the tracer's ProgID.
    static constexpr std::string_view kTracerKey =
        "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\Tracer";
    static constexpr std::string_view kClassNameValue = "ClassName";

    /// A connection, connected when the registry names a tracer class that can be created and
    /// that offers IDDExternalTracer. The registry is read only here: a connection never
    /// connects later. Never raises for a missing, odd or failing tracer: it stays unconnected.
    /// A ProgID of other characters than letters, digits, "_" and "." is not created.
    static std::shared_ptr<CExtTraceConn> create();

    explicit CExtTraceConn(Passkey) {}
    /// Ends the connection like PrepareTermination(), ignoring what the tracer raises.
    ~CExtTraceConn() override;
    CExtTraceConn(const CExtTraceConn&) = delete;
    CExtTraceConn& operator=(const CExtTraceConn&) = delete;

    /// True while a tracer is held.
    bool CheckConnection() const noexcept { return m_tracer != nullptr; }
    /// When connected: the tracer's TraceEvaluationError(Text), then its TraceBreak(WorkerDB).
    void TraceEvaluationError(const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB,
                              const std::string& Text);
    std::int32_t GetTraceInfoLevel() const noexcept { return m_traceInfoLevel; }
    /// When connected: the tracer's TraceObjectError(Text), then its TraceBreak(WorkerDB).
    void TraceObjectError(const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB,
                          const std::string& Text);
    /// When connected: the tracer's TraceResponseCodeError(Text), then its TraceBreak(WorkerDB).
    void TraceResponseCodeError(const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB,
                                const std::string& Text);
    /// Drops the tracer and then tells it Terminate, once; later calls do nothing.
    void PrepareTermination() noexcept;

    // IDDExternalTracer: passed on as described above.
    void AddStack(std::int32_t StackLevel, const std::string& Text) override;
    void ReleaseStack(std::int32_t StackLevel, const std::string& Text) override;
    void TraceStack(std::int32_t StackLevel, const std::string& Text) override;
    std::int32_t
    TraceStackBreak(std::int32_t StackLevel,
                    const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB) override;
    void TraceText(std::int32_t TraceLevel, const std::string& Text) override;
    void TraceObjectError(const std::string& Text) override;
    void TraceEvaluationError(const std::string& Text) override;
    void TraceResponseCodeError(const std::string& Text) override;
    std::int32_t TraceBreak(const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB) override;
    std::int32_t WatchBreak(const platform::hart::WorkerDBEntry& Object,
                            const std::shared_ptr<platform::hart::IDDWorkerDB>& WorkerDB) override;
    /// Ignored: the connection gives the tracer its callback itself.
    void SetCallBack(
        const std::shared_ptr<platform::hart::IDDExternalTracerCallBack>& CallBack) override;
    /// Ends the connection (of either interface), as PrepareTermination().
    void Terminate() override;

    // IDDExternalTracerCallBack
    std::int32_t TraceLevelFilter() override { return m_traceLevelFilter; }
    void SetTraceLevelFilter(std::int32_t Level) override { m_traceLevelFilter = Level; }
    std::int32_t StackLevelFilter() override { return m_stackLevelFilter; }
    void SetStackLevelFilter(std::int32_t Level) override { m_stackLevelFilter = Level; }
    std::int32_t TraceInfoLevel() override { return m_traceInfoLevel; }
    void SetTraceInfoLevel(std::int32_t Level) override { m_traceInfoLevel = Level; }
    platform::hart::DDList& ObjectsToBeWatched() override { return m_objectsToBeWatched; }

private:
    void connect();
    bool stackPasses(std::int32_t stackLevel) const noexcept {
        return m_tracer && stackLevel <= m_stackLevelFilter;
    }
    /// Tells the tracer one thing; what it raises is dropped. Answers the tracer's answer, or 0
    /// when it raised or there is no tracer.
    template <class Call> std::int32_t tell(Call&& call) noexcept;

    std::int32_t m_traceLevelFilter = 1;
    std::int32_t m_stackLevelFilter = 1;
    std::int32_t m_traceInfoLevel = 1;
    platform::hart::DDList m_objectsToBeWatched;
    std::shared_ptr<platform::hart::IDDExternalTracer> m_tracer;
};

} // namespace lib
