// The account selector's header as a signed-in person meets it at the
// default window: a display name too wide for the header shows its first
// word whole rather than a name cut off mid-word ("Ada Lovel"); a name that
// fits shows whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/harness/MainWindow.h"

namespace {

using namespace mainwindow;

// The texts the header's Draw End drew, read through draw_text.
std::vector<std::string> HeaderTexts(const HarnessFrames& frames) {
    apptest::BuiltinSpy text("draw_text", true);
    frames(1);
    std::vector<std::string> out;
    for (const std::string& call : text.Calls()) {
        // "x,y,text": the text after the second comma.
        const size_t first = call.find(','), second = call.find(',', first + 1);
        if (second != std::string::npos) out.push_back(call.substr(second + 1));
    }
    return out;
}

bool Drew(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

TEST(SelectorInWindow, AWideNameShowsItsFirstWordWholeAndANarrowOneWhole) {
    struct Case {
        const char* name;
        const char* shown;
        const char* never;
    } const cases[] = {
        {"Ada Lovelace", "Ada", "Ada Lovel"},
        {"Bo Li", "Bo Li", "Bo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            SignIn(c.name, "ada@x.org", false);
            Enter(frames, kRoomMonth);
            Pointer().MoveTo(600, 600, 2);
            Picture(std::string("selector_in_window_") + c.shown);
            const std::vector<std::string> texts = HeaderTexts(frames);
            EXPECT_TRUE(Drew(texts, c.shown));
            EXPECT_FALSE(Drew(texts, c.never));
        });
    }
}

}  // namespace
