// The e-mail address rules of the login screen, run as the application runs
// them: both scripts on one table of texts, each answer a boolean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using apptest::Script;
using tovarin::rt::Text;

// The kind is kept beside the value because Truthy alone would let a number 1 pass for the boolean
// true, and the scripts have to answer with a real boolean.
struct Answer {
    int kind = -1;
    bool value = false;
};

// Passes exactly one argument and keeps the result's kind before the result is reduced to true or
// false.
Answer Ask(tovarin::rt::ScriptFn script, const ZVRValue& text) {
    const ZVRValue result = Script(script, {text});
    return Answer{int(KIND_OF(&result)), tovarin::rt::Truthy(result)};
}

TEST(EmailRules, EachTextIsAcceptedOrRefusedByBothScripts) {
    struct Case {
        const char* text;
        bool plain, withHashtag;
    } const cases[] = {
        {"a@b.c", true, true},
        {"Eve.Moss-7@School.EDU", true, true},
        {"first_last@my-school.example.org", true, true},
        {"first.last@localhost", false, false},  // the only "." before the "@"
        {"a.b@c", false, false},
        {"x@y.", true, true},
        {"a@b@c.d", true, true},
        {"@.", true, true},
        {"", false, false},
        {"ann.lee.x.y", false, false},  // no "@"
        {"ann lee@x.y", false, false},
        {"ann+1@x.y", false, false},
        {"a&b@x.y", false, false},
        {"a=b@x.y", false, false},
        {"ann%@x.y", false, false},
        {"t@q.org#lee", false, true},
        {"#t@q.org", false, true},
        {"t#1#2@x.y", false, false},
        {"zo\xc3\xab@x.y", false, false},
        {"ann@x.y\n", false, false},
    };
    // Filled inside the run and asserted after it, so one run names each text that was answered
    // wrongly.
    std::vector<std::string> failures;
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            const Answer plain = Ask(ktl_Script_sc_valid_email, Text(c.text));
            const Answer hashtag = Ask(ktl_Script_sc_valid_email_with_hashtag, Text(c.text));
            if (plain.kind != KIND_BOOL || hashtag.kind != KIND_BOOL || plain.value != c.plain ||
                hashtag.value != c.withHashtag)
                failures.push_back(std::string(c.text) + ": " + std::to_string(plain.value) + "/" +
                                   std::to_string(hashtag.value) + " kinds " + std::to_string(plain.kind) + "/" +
                                   std::to_string(hashtag.kind));
        }
    });
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// A value that is no text is tested as the text it reads as; a missing
// argument is no address.
TEST(EmailRules, OtherValuesAreTestedAsTheirText) {
    Answer number, boolean, missing;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // The number's text has a "." but no "@", so it is refused like any other text without
        // one.
        number = Ask(ktl_Script_sc_valid_email, ZVRValue{12.5});
        boolean = Ask(ktl_Script_sc_valid_email_with_hashtag, ZVRValue::Bool(true));
        // Ask always passes one argument, so the call with none is written out here.
        const ZVRValue result = Script(ktl_Script_sc_valid_email, {});
        missing = Answer{int(KIND_OF(&result)), tovarin::rt::Truthy(result)};
    });
    for (const Answer& a : {number, boolean, missing}) {
        EXPECT_EQ(a.kind, KIND_BOOL);
        EXPECT_FALSE(a.value);
    }
}

}  // namespace
