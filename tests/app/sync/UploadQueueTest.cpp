// The upload queue's drain with every request recorded: one post per queued
// file however often it was queued, the whole file in the body, the shared
// calendar published after calendar data went up, nothing at all with
// uploads banned, and failed posts back in the queue for the next tick.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace UploadQueueTestLocal {

using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Texts = std::vector<std::string>;

const std::string kSync = "http://127.0.0.1:9/php/sync.php?";
const std::string kKey(tovarin::shared::kServiceAccessKey);
const std::string kPublish = "http://127.0.0.1:9/public_calendars.php?";

ZVRValue Controller() { return tovarin::rt::BuiltinVariable("id", tovarin::rt::FirstInstance(kObjectPersistent)); }

void Queue(const Texts& entries) {
    ZVRValue queue = Array({});
    for (const std::string& e : entries) tovarin::rt::SetElement(queue, tovarin::rt::Length(queue), Text(e));
    tovarin::rt::SetInstanceVariable(Controller(), "upload_array", queue);
}

Texts Queued() {
    Texts out;
    const ZVRValue queue = tovarin::rt::InstanceVariable(Controller(), "upload_array");
    for (int i = 0; i < tovarin::rt::Length(queue); ++i) out.push_back(TextOf(tovarin::rt::Element(queue, i)));
    return out;
}

std::vector<HarnessRequest> SyncPosts() {
    std::vector<HarnessRequest> posts;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == "post" && r.url == kSync) posts.push_back(r);
    return posts;
}

std::string Body(const std::string& entry, const std::string& text) {
    return "action=upload&url=" + entry + "&text=" + text + "&sync_id=7&override=true&key=" + kKey;
}

// The shared calendar's publications among the requests.
int Publications() {
    int n = 0;
    for (const HarnessRequest& r : Harness_Requests()) n += r.kind == "post" && r.url == kPublish;
    return n;
}

TEST(UploadDrain, EachFileIsPostedOnceAndWhole) {
    SaveArea area;
    const std::string events = "{\"sync_time\":[202600000005],\n\"events\":[\"a&b=c+d%\"]\n}\n";
    area.Write("kim@school.org/calendar.events", events);
    area.Write("kim@school.org/math.course", "{\"sync_time\":[1],\"main\":[]}");
    Texts bodies, left;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames&) {
        const std::string calendar = "kim@school.org(pw)/calendar.events", course = "kim@school.org(pw)/math.course";
        Queue({calendar, course, calendar, calendar});
        Script(ktl_Script_sc_upload_array);
        for (const HarnessRequest& post : SyncPosts()) bodies.push_back(post.body);
        left = Queued();
    });
    EXPECT_EQ(bodies, (Texts{Body("kim@school.org(pw)/calendar.events",
                                  "{\"sync_time\":[202600000005],\n\"events\":[\"aQwErTy[AND]bQwErTy[EQUALS]"
                                  "cQwErTy[PLUS]dQwErTy[PERCENT]\"]\n}\n"),
                             Body("kim@school.org(pw)/math.course", "{\"sync_time\":[1],\"main\":[]}")}));
    EXPECT_TRUE(left.empty());
}

TEST(UploadDrain, CalendarDataIsPublishedOnceAndBannedUploadsGoNowhere) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // in kim@school.org/
        Texts queued;                              // file names, each queued as kim@school.org(pw)/name
        bool banned;
        Texts posted;  // the bodies' texts, in order
        int publishes;
    } const cases[] = {
        {"no calendar data",
         {{"a.ag", "1"}, {"profile.img", "2"}, {"account.info", "3"}},
         {"a.ag", "profile.img", "account.info"},
         false,
         {"1", "2", "3"},
         0},
        {"preferences", {{"preferences.info", "p"}}, {"preferences.info"}, false, {"p"}, 1},
        {"a calendar deleted since", {}, {"calendar.events"}, false, {}, 1},
        {"an empty file", {{"empty.ag", ""}}, {"empty.ag"}, false, {""}, 0},
        {"uploads banned",
         {{"math.course", "c"}, {"calendar.events", "e"}},
         {"math.course", "calendar.events"},
         true,
         {},
         0},
    };
    for (const Case& c : cases) {
        SaveArea area;
        for (const auto& [name, text] : c.files) area.Write("kim@school.org/" + name, text);
        Texts bodies, left;
        int publishes = -1;
        const std::string fixture =
            std::string(
                R"({"globals": {"sync_id": "7", "accounts": [[false, "Kim", true, "kim@school.org", "pw", true]], "ban_uploads": )") +
            (c.banned ? "true" : "false") + "}}";
        Harness_Run(fixture, [&](const HarnessFrames&) {
            Texts entries;
            for (const std::string& name : c.queued) entries.push_back("kim@school.org(pw)/" + name);
            Queue(entries);
            Script(ktl_Script_sc_upload_array);
            for (const HarnessRequest& post : SyncPosts()) bodies.push_back(post.body);
            publishes = Publications();
            left = Queued();
        });
        Texts expected;
        for (size_t i = 0; i < c.posted.size(); ++i) {
            const std::string entry = "kim@school.org(pw)/" + c.queued[i];
            expected.push_back(Body(entry, c.posted[i]));
        }
        EXPECT_EQ(bodies, expected) << c.name;
        EXPECT_EQ(publishes, c.publishes) << c.name;
        EXPECT_TRUE(left.empty()) << c.name;
    }
}

// A post that did not reach the service, or that it could not take (busy,
// timed out), comes back into the queue once and goes with the next tick;
// an answer of the service, even a refusal, is final.
TEST(UploadDrain, FailedPostsAreQueuedAgainAndPostedAtTheNextTick) {
    SaveArea area;
    for (const char* name : {"lost.ag", "busy.ag", "older.events"})
        area.Write(std::string("kim@school.org/") + name, name);
    Texts afterReplies, again;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        Queue({"kim@school.org(pw)/lost.ag", "kim@school.org(pw)/busy.ag", "kim@school.org(pw)/older.events"});
        Script(ktl_Script_sc_upload_array);
        const std::vector<HarnessRequest> first = SyncPosts();
        ASSERT_EQ(first.size(), 3u);
        // Saved again before the failure is known: still queued once.
        Queue({"kim@school.org(pw)/busy.ag"});
        Harness_Answer(first[0].id, HarnessReply{0, -1, ""});
        Harness_Answer(first[1].id, HarnessReply{503, 0, "ERROR:BUSY"});
        Harness_Answer(first[2].id, HarnessReply{200, 0, "UPLOADED:ERROR a newer copy of older.events is stored"});
        frames(1);
        afterReplies = Queued();
        // The controller's next upload tick (every 90 steps).
        for (int i = 0; i < 91 && SyncPosts().size() == 3; ++i) frames(1);
        frames(1);
        for (size_t i = 3; i < SyncPosts().size(); ++i) again.push_back(SyncPosts()[i].body);
    });
    EXPECT_EQ(afterReplies, (Texts{"kim@school.org(pw)/busy.ag", "kim@school.org(pw)/lost.ag"}));
    EXPECT_EQ(again,
              (Texts{Body("kim@school.org(pw)/busy.ag", "busy.ag"), Body("kim@school.org(pw)/lost.ag", "lost.ag")}));
}

}  // namespace UploadQueueTestLocal
}  // namespace
