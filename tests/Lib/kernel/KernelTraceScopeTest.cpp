// Leveled trace texts are built only for a tracer that can hear them.
#include "Lib/kernel/KernelTraceScope.h"

#include "Lib/common/CExtTraceConn.h"
#include "Lib/common/CTraceObj.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ScopedRegistry.h"
#include "tests/support/DDVariableBuilder.h"
#include "tests/support/RecordingDebugTracer.h"
#include "tests/support/RecordingExternalTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A result that counts how often its trace text is written.
struct CountedResult {
    // A pointer, because AppendTraceText is const and the count must reach the test even if the
    // result is copied. The counter has to outlive the scope call that writes the text.
    int* rendered;
    void AppendTraceText(std::string& text, std::int32_t /*level*/) const {
        ++*rendered;
        text += "42";
    }
};

// Runs the same scope calls against four tracers and compares what was built with what was heard.
// Both the Text callback and the result's own text must be skipped when nobody listens, since
// building them is the cost being avoided.
TEST(KernelTraceScope, LeveledTextsAreBuiltOnlyWhenATracerListens) {
    // No tracer is named in this registry: the connection stays unconnected.
    platform::registry::ScopedRegistry registry(
        std::make_shared<const platform::registry::Registry>());
    const auto stack = std::make_shared<lib::CallStack>();
    const auto external = std::make_shared<testsupport::RecordingExternalTracer>();
    const auto log = std::make_shared<std::vector<testsupport::TraceCall>>();
    struct Case {
        const char* name;
        // A factory, so that each tracer is created inside the loop, after the records of the
        // previous case have been cleared.
        std::function<std::shared_ptr<platform::hart::IDDDebugTracer>()> tracer;
        bool heard;
    };
    for (const auto& c : std::vector<Case>{
             {"trace object without connection",
              [&] { return lib::CTraceObj::create(stack, nullptr, nullptr); }, false},
             {"trace object on an unconnected connection",
              [&] { return lib::CTraceObj::create(stack, nullptr, lib::CExtTraceConn::create()); },
              false},
             {"trace object with an external tracer",
              [&] {
                  // No connection is needed to be heard: an external tracer set directly on the
                  // trace object is enough.
                  auto trace = lib::CTraceObj::create(stack, nullptr, nullptr);
                  trace->SetExternalTracer(external);
                  return trace;
              },
              true},
             {"another kind of trace object",
              [&] { return std::make_shared<testsupport::RecordingDebugTracer>(log); }, true},
         }) {
        SCOPED_TRACE(c.name);
        external->calls.clear();
        log->clear();
        int built = 0;
        lib::KernelTraceScope scope(c.tracer(), "IDDKernel_ReadVariable");
        EXPECT_EQ(scope.TextHeard(), c.heard);
        // The text is passed as a callable so that the scope can decide not to run it; `built`
        // shows whether it did.
        scope.Text(2, [&] {
            ++built;
            return std::string("VARIABLE pressure_value:1.5");
        });
        // The result line goes with the entry it closes: it is built only where it is heard.
        int rendered = 0;
        scope.Return(CountedResult{&rendered}, 1);
        EXPECT_EQ(built, c.heard ? 1 : 0);
        EXPECT_EQ(rendered, c.heard ? 1 : 0);
        // The stack counts 1 when no call is open, so an open entry would make it 2. The last case
        // does not use this stack, and there the check holds trivially.
        EXPECT_EQ(stack->Count(), 1); // the entry is released either way
        // Looks in both records, because a trace object passes its lines to `external` while the
        // recording tracer writes to `log`. For the unheard cases both must lack the text.
        const auto heard = [&](const char* member, const std::string& text) {
            const auto calls = external->callsOf(member);
            return std::any_of(calls.begin(), calls.end(),
                               [&](const auto& call) { return call.text == text; }) ||
                   std::any_of(log->begin(), log->end(), [&](const auto& call) {
                       return call.member == member && call.text == text;
                   });
        };
        EXPECT_EQ(heard("TraceText", "VARIABLE pressure_value:1.5"), c.heard);
        // The scope supplies the label "<Result: " and CountedResult appends "42".
        EXPECT_EQ(heard("TraceStack", "<Result: 42"), c.heard);
    }
}

TEST(KernelTraceScope, ALineIsTheLabelAndTheObjectsTraceTextWhereverItGoes) {
    // A recording tracer gets each line as a text; a trace object that nobody listens to has
    // them written into its stack entry in place. Both must read the same.
    const platform::hart::DDObjectRef reference("pressure_value",
                                                platform::hart::DDObjectKind::Variable);
    const auto variable =
        testsupport::DDVariableBuilder("pressure_value", platform::hart::ddvTFloat)
            .value(1.5)
            .build();
    // Shared by both halves, so that they write the same calls. Break adds no line of its own to
    // the expected texts, and Result is given the variable's entry yet must read like the
    // variable's trace text.
    const auto writeLines = [&](lib::KernelTraceScope& scope) {
        scope.Line("> Def: ", reference);
        scope.Break();
        scope.Result(variable.Entry());
        scope.Line("> Idx: 3");
    };
    // Exit closes the entry before the scope object is destroyed. The line after it must leave no
    // trace in either half.
    const auto close = [&](lib::KernelTraceScope& scope) {
        scope.Exit(1);
        scope.Line("> after: ", reference); // a closed entry takes no more lines
    };
    for (const std::int32_t level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // Expected texts come from the objects' own TraceText at the same level, so the test fixes
        // labels and order but not how an object is worded at each level.
        const std::vector<std::string> expected{"> Def: " + reference.TraceText(level),
                                                "<Result: " + variable.TraceText(level),
                                                "> Idx: 3"};

        const auto log = std::make_shared<std::vector<testsupport::TraceCall>>();
        const auto recording = std::make_shared<testsupport::RecordingDebugTracer>(log);
        recording->SetTraceInfoLevel(level);
        lib::KernelTraceScope recorded(recording, "IDDKernel_GetVariable");
        writeLines(recorded);
        close(recorded);
        std::vector<std::string> lines;
        // Keeps only non-empty TraceStack texts. The opening of the entry must therefore not
        // arrive as one, or there would be a fourth line.
        for (const auto& call : *log)
            if (call.member == "TraceStack" && !call.text.empty())
                lines.push_back(call.text);
        EXPECT_EQ(lines, expected);

        const auto stack = std::make_shared<lib::CallStack>();
        const auto object = lib::CTraceObj::create(stack, nullptr, nullptr);
        object->SetTraceInfoLevel(level);
        {
            lib::KernelTraceScope inPlace(object, "IDDKernel_GetVariable");
            writeLines(inPlace);
            // ASSERT, because Item(2) below needs the open entry to exist. Items count from 1, and
            // the open call sits above the one that remains when nothing is open.
            ASSERT_EQ(stack->Count(), 2);
            // The whole entry is one string: the opening "[ IDDKernel_GetVariable" and the three
            // lines, joined by single CRLFs with none at the end.
            EXPECT_EQ(stack->Item(2), "[ IDDKernel_GetVariable\r\n" + expected[0] + "\r\n" +
                                          expected[1] + "\r\n" + expected[2]);
            close(inPlace);
            // Checked while `inPlace` is still alive, so it is Exit, not the destructor, that
            // removes the entry.
            EXPECT_EQ(stack->Count(), 1) << "the entry is closed";
        }
    }
}

} // namespace
