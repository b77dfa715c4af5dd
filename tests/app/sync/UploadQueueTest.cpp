// The upload queue's drain with every request recorded: one post per queued
// file however often it was queued, the whole file in the body, the shared
// calendar published after calendar data went up, nothing at all with
// uploads banned, failed posts back in the queue for the next tick, and
// every answer of the service to an upload settled so that no change is
// dropped: queued again, sent with its base, shown, or kept as the base.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/sync/SignInVerdicts.h"
#include "app/sync/Uploads.h"
#include "shared/ContentDigest.h"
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

// The service took the credential since the last drain (a sign-in, an
// answered upload): the next drain sends every file queued under it at once.
void JustTaken(const std::string& address) {
    tovarin::sync::NoteSignInAccepted(tovarin::rt::FirstInstance(kObjectPersistent), address);
}

// The signed-in account's data loaded, as after every sign-in: the shared
// calendar is only published from it.
void LoadAccount() {
    tovarin::rt::Call(g_Func_instance_create_layer, {tovarin::rt::Num(0), tovarin::rt::Num(0), Text("la_9"),
                                                     tovarin::rt::Num(kObjectPersistentEvents)});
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
        JustTaken("kim@school.org(pw)");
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
            LoadAccount();
            Texts entries;
            for (const std::string& name : c.queued) entries.push_back("kim@school.org(pw)/" + name);
            Queue(entries);
            JustTaken("kim@school.org(pw)");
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
// one the service refused comes back too, but waits (ARefusedCourse... below).
TEST(UploadDrain, FailedPostsAreQueuedAgainAndPostedAtTheNextTick) {
    SaveArea area;
    for (const char* name : {"lost.ag", "busy.ag", "older.events"})
        area.Write(std::string("kim@school.org/") + name, name);
    Texts afterReplies, again;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        Queue({"kim@school.org(pw)/lost.ag", "kim@school.org(pw)/busy.ag", "kim@school.org(pw)/older.events"});
        JustTaken("kim@school.org(pw)");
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
    EXPECT_EQ(afterReplies,
              (Texts{"kim@school.org(pw)/busy.ag", "kim@school.org(pw)/older.events", "kim@school.org(pw)/lost.ag"}));
    EXPECT_EQ(again,
              (Texts{Body("kim@school.org(pw)/busy.ag", "busy.ag"), Body("kim@school.org(pw)/lost.ag", "lost.ag")}));
}

// The statement windows open now: their texts.
Texts Statements() {
    Texts texts;
    tovarin::rt::ForEachInstance(kObjectWindowStatement, [&](const ZVRValue& window) {
        texts.push_back(TextOf(tovarin::rt::InstanceVariable(window, "text")));
    });
    return texts;
}

std::string WithBase(const std::string& entry, const std::string& text, const std::string& base, bool whole = false) {
    return "action=upload&url=" + entry + "&text=" + text +
           "&sync_id=7&override=true&base=" + tovarin::shared::contentDigest(base) +
           (whole ? "&base_text=" + base : "") + "&key=" + kKey;
}

// Each answer the service can give an upload, and what becomes of the upload.
TEST(UploadDrain, NoAnswerDropsAnUploadThatMayStillPass) {
    SaveArea area;
    const std::string refused = "ann@x.org(pw)/a.course", tooLarge = "bob@x.org(pw)/b.ag",
                      baseGone = "cat@x.org(pw)/c.course", notOurs = "dan@x.org(pw)/d.ag",
                      kept = "eve@x.org(pw)/e.course";
    area.Write("ann@x.org/a.course", "A");
    area.Write("bob@x.org/b.ag", "B");
    area.Write("cat@x.org/c.course", "LOCAL");
    area.Write("sync_bases/cat@x.org/c.course", "BASE");
    area.Write("dan@x.org/d.ag", "D");
    area.Write("eve@x.org/e.course", "E");
    Texts queued, statements, secondDrain, thirdDrain, heldAgain;
    std::string keptBase, sentWhole, afterWhole;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        Queue({refused, tooLarge, baseGone, notOurs, kept});
        Script(ktl_Script_sc_upload_array);
        const std::vector<HarnessRequest> first = SyncPosts();
        ASSERT_EQ(first.size(), 5u);
        EXPECT_EQ(first[2].body, WithBase(baseGone, "LOCAL", "BASE"));
        Harness_Answer(first[0].id, HarnessReply{200, 0, "SYNC:NO ACCOUNT"});
        Harness_Answer(first[1].id, HarnessReply{200, 0, "UPLOADED:ERROR file too large"});
        Harness_Answer(first[2].id, HarnessReply{200, 0, "UPLOADED:BASE UNKNOWN c.course"});
        Harness_Answer(first[3].id, HarnessReply{200, 0, "<html>Sign in to the network</html>"});
        Harness_Answer(first[4].id, HarnessReply{200, 0, "UPLOADED:e.course"});
        frames(1);
        queued = Queued();
        statements = Statements();
        keptBase = area.Read("sync_bases/eve@x.org/e.course");
        // The next drain sends the base whole; the refused accounts wait.
        Script(ktl_Script_sc_upload_array);
        for (size_t i = 5; i < SyncPosts().size(); ++i) secondDrain.push_back(SyncPosts()[i].body);
        ASSERT_EQ(SyncPosts().size(), 6u);
        Harness_Answer(SyncPosts()[5].id, HarnessReply{200, 0, "UPLOADED:c.course"});
        frames(1);
        afterWhole = area.Read("sync_bases/cat@x.org/c.course");
        Script(ktl_Script_sc_upload_array);
        for (size_t i = 6; i < SyncPosts().size(); ++i) thirdDrain.push_back(SyncPosts()[i].body);
        frames(1);
        const size_t before = SyncPosts().size();
        Script(ktl_Script_sc_upload_array);
        Script(ktl_Script_sc_upload_array);
        for (size_t i = before; i < SyncPosts().size(); ++i) heldAgain.push_back(SyncPosts()[i].body);
        Script(ktl_Script_sc_upload_array);
        for (size_t i = before; i < SyncPosts().size(); ++i)
            if (SyncPosts()[i].body.find(refused) != std::string::npos) sentWhole = SyncPosts()[i].body;
    });
    // (The answers arrive in an order of their own.)
    std::sort(queued.begin(), queued.end());
    std::sort(thirdDrain.begin(), thirdDrain.end());
    // The refused file too: its local copy holds changes the service has not.
    EXPECT_EQ(queued, (Texts{refused, tooLarge, baseGone, notOurs}));
    // The file's refusal, and the sign-in's.
    ASSERT_EQ(statements.size(), 2u);
    std::sort(statements.begin(), statements.end());
    EXPECT_NE(statements[0].find("b.ag: file too large"), std::string::npos) << statements[0];
    EXPECT_NE(statements[1].find("ann@x.org's changes"), std::string::npos) << statements[1];
    EXPECT_EQ(area.Read("bob@x.org/b.ag"), "B");
    EXPECT_EQ(keptBase, "E");
    EXPECT_EQ(secondDrain, (Texts{WithBase(baseGone, "LOCAL", "BASE", true)}));
    EXPECT_EQ(afterWhole, "LOCAL");
    // The answer of no service's goes again after its wait; the refused
    // credential (no other is known for its account) is not tried again
    // for a long while.
    EXPECT_EQ(thirdDrain, (Texts{Body(notOurs, "D")}));
    EXPECT_TRUE(heldAgain.empty());
    EXPECT_EQ(sentWhole, "");
}

// A stand-in for the service that knows one password per account: an
// upload under any other is refused, as a failed sign-in it counts.
struct CredentialService {
    std::vector<std::string> accepted;  // account addresses, "name(password)"
    int refusedChecks = 0;
    Texts kept;  // the entries it kept, with what they carried

    static std::string EntryOf(const std::string& body) {
        const size_t from = body.find("url=") + 4;
        return body.substr(from, body.find("&text=") - from);
    }
    // Answers every post on its way; false when there was none.
    bool AnswerAll(const HarnessFrames& frames) {
        bool any = false;
        for (const HarnessRequest& r : SyncPosts()) {
            if (r.answered) continue;
            any = true;
            const std::string entry = EntryOf(r.body);
            const std::string address = entry.substr(0, entry.find(')') + 1);
            if (std::find(accepted.begin(), accepted.end(), address) == accepted.end()) {
                ++refusedChecks;
                Harness_Answer(r.id, HarnessReply{200, 0, "SYNC:NO ACCOUNT"});
            } else {
                const size_t text = r.body.find("&text=") + 6;
                kept.push_back(entry + " " + r.body.substr(text, r.body.find("&sync_id=") - text));
                Harness_Answer(r.id, HarnessReply{200, 0, "UPLOADED:" + entry.substr(entry.rfind('/') + 1)});
            }
        }
        if (any) frames(1);
        return any;
    }
};

ZVRValue AccountRow(const std::string& name, const std::string& password) {
    return Array(
        {ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true), Text(name), Text(password), ZVRValue::Bool(true)});
}

// An upload queued under a credential the service refuses (an old
// password, a password changed on another computer) is not tried again
// drain after drain: every try is a failed sign-in, and ten within the
// service's window lock the name out at this address, the right password
// with it. Over two long waits, with saves under the accepted credential
// landing all along, the refused credential is tried once when another one
// is known for the account (the upload goes under that one), and no more
// than once a wait when none is, until the person signs in again. The file
// refused first lands all the same.
TEST(UploadDrain, ARefusedCredentialNeverAddsUpToALockout) {
    struct Case {
        const char* what;
        std::string held;  // the password of the account's row
        int refusedChecks;
    };
    const double drains = 2 * tovarin::sync::kDrainsBetweenProbes + 10;
    for (const Case& c :
         {Case{"another password is held now", "new", 1}, Case{"the password held is the refused one", "old", 3}}) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        area.Write("ann@x.org/a.course", "A");
        area.Write("ann@x.org/b.course", "B0");
        CredentialService service;
        service.accepted = {"ann@x.org(new)"};
        int savesSent = 0, refusedAfterSignIn = 0;
        Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
            tovarin::rt::SetGlobal("accounts", Array({AccountRow("ann@x.org", c.held)}));
            Queue({"ann@x.org(old)/a.course", "ann@x.org(new)/b.course"});
            for (int d = 0; d < int(drains); ++d) {
                if (d % 100 == 50) {
                    // A save under the accepted credential, as a second
                    // program signed in with it would make.
                    area.Write("ann@x.org/b.course", "B" + std::to_string(d));
                    Texts queued = Queued();
                    queued.push_back("ann@x.org(new)/b.course");
                    Queue(queued);
                    ++savesSent;
                }
                Script(ktl_Script_sc_upload_array);
                service.AnswerAll(frames);
            }
            // Signed in again with the password the service takes.
            const int before = service.refusedChecks;
            tovarin::rt::SetGlobal("accounts", Array({AccountRow("ann@x.org", "new")}));
            for (int d = 0; d < 3; ++d) {
                Script(ktl_Script_sc_upload_array);
                service.AnswerAll(frames);
            }
            refusedAfterSignIn = service.refusedChecks - before;
        });
        EXPECT_EQ(service.refusedChecks, c.refusedChecks);
        EXPECT_EQ(refusedAfterSignIn, 0);
        EXPECT_NE(std::find(service.kept.begin(), service.kept.end(), "ann@x.org(new)/a.course A"), service.kept.end())
            << "the file refused first lands under the accepted credential";
        const std::string lastSave = "ann@x.org(new)/b.course B" + std::to_string(int(drains) / 100 * 100 - 50);
        EXPECT_NE(std::find(service.kept.begin(), service.kept.end(), lastSave), service.kept.end())
            << "every save under the accepted credential lands";
        EXPECT_GE(int(service.kept.size()), savesSent);
    }
}

// A password changed on another computer while the program still holds
// the one the service took at the sign-in: a drain with many saves queued
// under it checks it once, however many files wait, and the others stay in
// the queue for that answer. The answer that takes it lets
// them all go; the refusal keeps them until the password the service takes
// is held (signed in again here). Every save lands, the latest of each file
// last, and a credential taken since the last drain sends them all at once.
TEST(UploadDrain, ManyFilesUnderAChangedPasswordCostOneRefusedCheck) {
    struct Case {
        const char* what;
        bool changedElsewhere, takenSinceTheLastDrain;
        int refusedChecks;
    };
    constexpr int kFiles = 12, kDrains = 4;
    const auto file = [](int i) { return "c" + std::to_string(i) + ".course"; };
    for (const Case& c : {Case{"the password holds", false, false, 0},
                          Case{"the password was taken since the last drain", false, true, 0},
                          Case{"the password was changed elsewhere", true, false, 1}}) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        for (int i = 1; i <= kFiles; ++i) area.Write("ann@x.org/" + file(i), "C" + std::to_string(i));
        CredentialService service;
        service.accepted = {c.changedElsewhere ? "ann@x.org(new)" : "ann@x.org(pw)"};
        int mostRefusedInADrain = 0;
        size_t postsOfTheFirstDrain = 0;
        Texts left;
        Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
            tovarin::rt::SetGlobal("accounts", Array({AccountRow("ann@x.org", "pw")}));
            JustTaken("ann@x.org(pw)");
            if (!c.takenSinceTheLastDrain) Script(ktl_Script_sc_upload_array);
            Texts entries;
            for (int i = 1; i <= kFiles; ++i) entries.push_back("ann@x.org(pw)/" + file(i));
            Queue(entries);
            const auto drain = [&] {
                const int before = service.refusedChecks;
                Script(ktl_Script_sc_upload_array);
                service.AnswerAll(frames);
                mostRefusedInADrain = std::max(mostRefusedInADrain, service.refusedChecks - before);
            };
            drain();
            postsOfTheFirstDrain = SyncPosts().size();
            // Saved again while the others wait.
            area.Write("ann@x.org/c3.course", "C3 again");
            Texts queued = Queued();
            queued.push_back("ann@x.org(pw)/c3.course");
            Queue(queued);
            for (int d = 1; d < kDrains; ++d) drain();
            if (c.changedElsewhere) {
                // Signed in again with the password the service takes.
                tovarin::rt::SetGlobal("accounts", Array({AccountRow("ann@x.org", "new")}));
                JustTaken("ann@x.org(new)");
                for (int d = 0; d < kDrains; ++d) drain();
            }
            left = Queued();
        });
        EXPECT_EQ(mostRefusedInADrain, std::min(c.refusedChecks, 1));
        EXPECT_EQ(service.refusedChecks, c.refusedChecks);
        EXPECT_EQ(postsOfTheFirstDrain, c.takenSinceTheLastDrain ? size_t(kFiles) : 1u);
        // Each file lands, its latest text last, and nothing is left queued.
        const std::string address = c.changedElsewhere ? "ann@x.org(new)/" : "ann@x.org(pw)/";
        Texts landed(kFiles + 1), latest(kFiles + 1);
        for (const std::string& kept : service.kept) {
            const std::string name = kept.substr(0, kept.find(' '));
            ASSERT_EQ(name.rfind(address + "c", 0), 0u) << kept;
            landed[std::stoi(name.substr(address.size() + 1))] = kept.substr(kept.find(' ') + 1);
        }
        for (int i = 1; i <= kFiles; ++i) latest[i] = i == 3 ? "C3 again" : "C" + std::to_string(i);
        EXPECT_EQ(landed, latest);
        EXPECT_TRUE(left.empty()) << left.size();
    }
}

// Drains the queue `times` times; the posts made meanwhile.
size_t DrainTimes(int times) {
    const size_t before = SyncPosts().size();
    for (int i = 0; i < times; ++i) Script(ktl_Script_sc_upload_array);
    return SyncPosts().size() - before;
}

// A course file the service will not keep: the window names the course by
// its title and says when it goes again, once; it waits about a minute of
// drains, twice as long after a second refusal, and goes again, its local
// copy untouched; kept at last, a later refusal is said again.
TEST(UploadDrain, ARefusedCourseIsNamedAndSentAgainAfterAWhile) {
    SaveArea area;
    const std::string entry = "ann@x.org(pw)/c7.course";
    const std::string text =
        R"({"sync_time":[202600000100],"content":{},"settings":{"main":["Chemistry QwErTy[AND] Labs","",46000,46030,1,"manual",3]}})";
    area.Write("ann@x.org/c7.course", text);
    Texts told, toldAgain, toldAfterKept;
    size_t waiting = 9, goesAgain = 0, waitingLonger = 9, goesLater = 0;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        const auto refuse = [&] {
            const HarnessRequest last = SyncPosts().back();
            ASSERT_FALSE(last.answered);
            Harness_Answer(last.id, HarnessReply{200, 0, "UPLOADED:ERROR a newer copy of c7.course is stored"});
            frames(1);
        };
        Queue({entry});
        Script(ktl_Script_sc_upload_array);
        ASSERT_EQ(SyncPosts().size(), 1u);
        refuse();
        told = Statements();
        waiting = DrainTimes(int(tovarin::sync::kFirstDrainsRefused));
        goesAgain = DrainTimes(1);
        refuse();
        toldAgain = Statements();
        waitingLonger = DrainTimes(int(2 * tovarin::sync::kFirstDrainsRefused));
        goesLater = DrainTimes(1);
        Harness_Answer(SyncPosts().back().id, HarnessReply{200, 0, "UPLOADED:c7.course"});
        frames(1);
        Queue({entry});
        Script(ktl_Script_sc_upload_array);
        refuse();
        toldAfterKept = Statements();
    });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("your changes to Chemistry & Labs: a newer copy of Chemistry & Labs is stored."),
              std::string::npos)
        << told[0];
    EXPECT_NE(told[0].find("kept on this computer and will be sent again in about a minute."), std::string::npos)
        << told[0];
    EXPECT_EQ(told[0].find("c7.course"), std::string::npos) << "the person knows the course by its title";
    EXPECT_EQ(waiting, 0u);
    EXPECT_EQ(goesAgain, 1u);
    EXPECT_EQ(toldAgain.size(), 1u) << "a refusal in a row is not said again";
    EXPECT_EQ(waitingLonger, 0u);
    EXPECT_EQ(goesLater, 1u);
    EXPECT_EQ(toldAfterKept.size(), 2u) << "a refusal after a kept upload is said again";
    EXPECT_EQ(area.Read("ann@x.org/c7.course"), text);
}

// A refused course file whose settings or their "main" is of another
// shape (a number there would name some live list or map) has no title:
// the window names it by its file, and its local copy stays as it was.
TEST(UploadDrain, ARefusedCourseWithoutATitleListIsNamedByItsFile) {
    for (const char* settings : {R"("Chem")", R"({"main":"Chem"})", R"({"main":LIST})", "MAP"}) {
        SCOPED_TRACE(settings);
        SaveArea area;
        const std::string entry = "ann@x.org(pw)/c7.course";
        std::string text;
        Texts told;
        bool answered = false;
        Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
            const ZVRValue list = apptest::Builtin("ds_list_create", {});
            apptest::Builtin("ds_list_add", {list, Text("Not Chem")});
            const ZVRValue map = apptest::Builtin("ds_map_create", {});
            apptest::Builtin("ds_map_add_list", {map, Text("main"), list});
            std::string member = settings;
            for (const auto& [mark, id] : {std::pair<std::string, ZVRValue>{"LIST", list}, {"MAP", map}})
                if (const size_t at = member.find(mark); at != std::string::npos)
                    member.replace(at, mark.size(), std::to_string(int(tovarin::rt::Number(id))));
            text = R"({"sync_time":[202600000100],"content":{},"settings":)" + member + "}";
            area.Write("ann@x.org/c7.course", text);
            Queue({entry});
            Script(ktl_Script_sc_upload_array);
            ASSERT_EQ(SyncPosts().size(), 1u);
            Harness_Answer(SyncPosts().back().id,
                           HarnessReply{200, 0, "UPLOADED:ERROR a newer copy of c7.course is stored"});
            // Caught here only so that every case reports.
            try {
                frames(1);
                answered = true;
            } catch (const std::exception&) {
            }
            told = Statements();
        });
        EXPECT_TRUE(answered);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("your changes to c7.course: a newer copy of c7.course is stored."), std::string::npos)
            << told[0];
        EXPECT_EQ(area.Read("ann@x.org/c7.course"), text);
    }
}

// Uploads refused for their sign-in: the window says so once, in a
// student's words, until an upload of that account is kept again; another
// account's refusal (a student's, in a teacher's program) names it.
TEST(UploadDrain, ARefusedSignInIsSaidOnceUntilAnUploadIsKept) {
    SaveArea area;
    area.Write("ann@x.org/a.ag", "A");
    area.Write("kid@x.org/k.course", "K");
    Texts once, stillOnce, again;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true),
                                                         Text("ann@x.org"), Text("pw"), ZVRValue::Bool(true)})}));
        const auto answerAll = [&](const std::string& reply) {
            for (const HarnessRequest& r : SyncPosts())
                if (!r.answered) Harness_Answer(r.id, HarnessReply{200, 0, reply});
            frames(1);
        };
        Queue({"ann@x.org(pw)/a.ag", "kid@x.org(link)/k.course"});
        Script(ktl_Script_sc_upload_array);
        answerAll("SYNC:NO ACCOUNT");
        once = Statements();
        // Tried once more after the long wait, and refused again.
        DrainTimes(int(tovarin::sync::kDrainsBetweenProbes));
        answerAll("SYNC:NO ACCOUNT");
        stillOnce = Statements();
        // Kept after the lockout ends; a later refusal is said again.
        DrainTimes(int(tovarin::sync::kDrainsBetweenProbes));
        answerAll("UPLOADED:a.ag");
        Queue({"ann@x.org(pw)/a.ag"});
        Script(ktl_Script_sc_upload_array);
        answerAll("SYNC:NO ACCOUNT");
        again = Statements();
    });
    ASSERT_EQ(once.size(), 2u);
    std::sort(once.begin(), once.end());
    EXPECT_NE(once[0].find("cannot send kid@x.org's changes right now"), std::string::npos) << once[0];
    EXPECT_NE(once[1].find("cannot send your changes right now: the service did not accept your sign-in"),
              std::string::npos)
        << once[1];
    EXPECT_NE(once[1].find("kept on this computer"), std::string::npos) << once[1];
    EXPECT_EQ(stillOnce.size(), 2u) << "said once while the refusals last";
    EXPECT_EQ(again.size(), 3u);
}

// An answer that sends an upload back into the queue is still written to
// the debug output as the reply event writes any reply: "SYNC:NO ACCOUNT"
// whole, a base refusal as an upload's answer, a text of no service whole.
TEST(UploadDrain, AnAnswerThatQueuesAgainIsStillInTheDebugOutput) {
    SaveArea area;
    const Texts entries = {"ann@x.org(pw)/a.ag", "cat@x.org(pw)/c.course", "dan@x.org(pw)/d.ag"};
    for (const char* name : {"ann@x.org/a.ag", "cat@x.org/c.course", "dan@x.org/d.ag"}) area.Write(name, "x");
    area.Write("sync_bases/cat@x.org/c.course", "BASE");
    Texts debug;
    Harness_Run(R"({"debug": true, "globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        Queue(entries);
        Script(ktl_Script_sc_upload_array);
        const std::vector<HarnessRequest> posts = SyncPosts();
        ASSERT_EQ(posts.size(), 3u);
        BuiltinSpy spy("show_debug_message");
        Harness_Answer(posts[0].id, HarnessReply{200, 0, "SYNC:NO ACCOUNT"});
        Harness_Answer(posts[1].id, HarnessReply{200, 0, "UPLOADED:BASE UNKNOWN c.course"});
        Harness_Answer(posts[2].id, HarnessReply{200, 0, "<html>Sign in</html>"});
        frames(1);
        debug = spy.Calls();
    });
    std::sort(debug.begin(), debug.end());
    EXPECT_EQ(debug, (Texts{"<html>Sign in</html>", "SYNC:NO ACCOUNT", "UPLOADED"}));
}

// Two posts of one file on their way at once, answered in the other order:
// the base is the later post's text.
TEST(UploadDrain, TheBaseIsTheLatestPostTheServiceKept) {
    SaveArea area;
    const std::string entry = "kim@school.org(pw)/c.course";
    area.Write("kim@school.org/c.course", "FIRST");
    std::string base;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        Queue({entry});
        Script(ktl_Script_sc_upload_array);
        area.Write("kim@school.org/c.course", "SECOND");
        Queue({entry});
        JustTaken("kim@school.org(pw)");
        Script(ktl_Script_sc_upload_array);
        ASSERT_EQ(SyncPosts().size(), 2u);
        Harness_Answer(SyncPosts()[1].id, HarnessReply{200, 0, "UPLOADED:c.course"});
        frames(1);
        Harness_Answer(SyncPosts()[0].id, HarnessReply{200, 0, "UPLOADED:c.course"});
        frames(1);
        base = area.Read("sync_bases/kim@school.org/c.course");
    });
    EXPECT_EQ(base, "SECOND");
}

}  // namespace UploadQueueTestLocal
}  // namespace
