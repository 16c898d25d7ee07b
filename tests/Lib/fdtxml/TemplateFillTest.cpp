/*
 * Checks that placeholders are replaced in a single pass over the text, and that unknown or
 * unfinished placeholders stay as they stand.
 */
#include "Lib/fdtxml/TemplateFill.h"

#include <gtest/gtest.h>

namespace {

TEST(FillTemplate, ReplacesEveryPlaceholderOnceAndNeverSearchesAValue) {
    // The closing bracket is part of a placeholder, so $(TAG) does not match at the start of
    // $(TAG_NAME).
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<a t=\"$(TAG)\" i=\"$(ID)\">$(TAG)</a>", "<a t=\"$(ID)\" i=\"PT\">$(ID)</a>"},
        {"$(TAG_NAME)-$(TAG)", "long-$(ID)"},
        {"costs $5 $(", "costs $5 $("},
        {"$(UNKNOWN)$", "$(UNKNOWN)$"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A tag that holds a placeholder stays as it is.
        EXPECT_EQ(lib::FillTemplate(
                      c.text, {{"$(TAG)", "$(ID)"}, {"$(ID)", "PT"}, {"$(TAG_NAME)", "long"}}),
                  c.expected);
    }
}

} // namespace
