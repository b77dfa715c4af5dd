// The account-file downloads with every request recorded: which names of a
// "DOWNLOAD:" list are fetched and from where, placement by stamps, the end
// of a batch (also when files fail), the progress counters, the "SYNC:"
// re-uploads and the cap on GETs in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/QuestionReplies.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sync/ReplyTestSupport.h"

namespace {
namespace ReplyDownloadsTestLocal {

using namespace replytest;
using apptest::Script;

const std::string kKey(tovarin::shared::kServiceAccessKey);
const std::string kFiles = "http://127.0.0.1:9/php/hidden/accounts/";

std::string Stamped(long long stamp, const std::string& what) {
    return "{\"sync_time\":[" + std::to_string(stamp) + "],\"main\":[\"" + what + "\"]}";
}

// sc_download for the address, answered with the list.
void StartBatch(const HarnessFrames& frames, const std::string& address, const std::string& list) {
    Script(ktl_Script_sc_download, {Text(address)});
    const std::vector<HarnessRequest> posts = Requests("post", true);
    ASSERT_FALSE(posts.empty());
    ASSERT_NE(posts.back().url.find("/php/sync.php?"), std::string::npos);
    Answer(frames, posts.back(), list);
}

TEST(ReplyDownloads, TheKindsOfADownloadListAreFetchedIntoTheDownloadsFolder) {
    SaveArea area;
    std::vector<std::pair<std::string, std::string>> fetched;  // url, target
    Texts bodies;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        StartBatch(frames, "bo@y.net(k1)", "DOWNLOAD:a.ag,b.events,x.zip,noext,p.img,g_c#1@h.ics,t.course,");
        for (const HarnessRequest& r : Requests("get_file")) fetched.emplace_back(r.url, r.target);
        bodies = PostBodies("/php/sync.php?");
    });
    EXPECT_EQ(bodies, Texts{"action=download&url=bo@y.net(k1)&key=" + kKey});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {kFiles + "bo@y.net(k1)/a.ag", "downloads/bo@y.net/a.ag"},
        {kFiles + "bo@y.net(k1)/b.events", "downloads/bo@y.net/b.events"},
        {kFiles + "bo@y.net(k1)/p.img", "downloads/bo@y.net/p.img"},
        // The feed's id keeps its "#" as "%23": sent raw it would end the
        // address there, and the fetch would ask for another calendar.
        {"https://calendar.google.com/calendar/ical/c%231@h/public/basic.ics", "downloads/bo@y.net/g_c#1@h.ics"},
        {kFiles + "bo@y.net(k1)/t.course", "downloads/bo@y.net/t.course"}};
    EXPECT_EQ(fetched, expected);
}

// Names from the network never climb out of the downloads folder, and a
// list with nothing to fetch ends the phase at once.
TEST(ReplyDownloads, AListWithNothingToFetchEndsThePhaseAtOnce) {
    for (const char* list : {"DOWNLOAD:", "DOWNLOAD:x.zip,noext,", "DOWNLOAD:../x.info,", "DOWNLOAD:.hidden.info,",
                             "DOWNLOAD:a/b.info,", "DOWNLOAD:last.info"}) {
        SCOPED_TRACE(list);
        SaveArea area;
        size_t gets = 99;
        double alarm = -2, holders = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            tovarin::rt::SetAlarm(Controller(), 1, 30000);
            StartBatch(frames, "bo@y.net(k1)", list);
            gets = Requests("get_file").size();
            alarm = tovarin::rt::Alarm(Controller(), 1);
            holders = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
        });
        EXPECT_EQ(gets, 0u);
        EXPECT_EQ(alarm, 0);    // the account was loaded from disk...
        EXPECT_EQ(holders, 1);  // ...once
    }
}

// The end of a phase loads the account only while the sign-in's fallback
// runs: not once it ran out (-1), nor when it was stopped in this very step
// (0: a "NO LOGIN", or the end of a phase just before), so the account is
// never loaded twice.
TEST(ReplyDownloads, TheEndOfAPhaseLoadsTheAccountOnlyWhileTheFallbackRuns) {
    struct Case {
        int alarm, ends;
        double holders;
        int alarmAfter;
    } const cases[] = {{30000, 1, 1, 0}, {30000, 2, 1, 0}, {0, 1, 0, 0}, {-1, 1, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alarm) + " ended " + std::to_string(c.ends));
        SaveArea area;
        double holders = -1, counters = -1;
        int alarm = -2;
        Harness_Run("{}", [&](const HarnessFrames&) {
            tovarin::rt::SetGlobal("accounts", tovarin::rt::Array({tovarin::rt::Array(
                                                   {ZVRValue::Bool(false), Text("Kim"), ZVRValue::Bool(true),
                                                    Text("kim@school.org"), Text("pw2026"), ZVRValue::Bool(true)})}));
            tovarin::rt::Set(Controller(), "max_downloads", Num(3));
            tovarin::rt::Set(Controller(), "downloaded_fully", Num(2));
            tovarin::rt::SetAlarm(Controller(), 1, c.alarm);
            for (int i = 0; i < c.ends; ++i) tovarin::rt::RunScript(ktl_Script_sc_done_downloading, Controller());
            holders = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
            counters = tovarin::rt::NumberField(Controller(), "max_downloads", -1) +
                       tovarin::rt::NumberField(Controller(), "downloaded_fully", -1);
            alarm = tovarin::rt::Alarm(Controller(), 1);
        });
        EXPECT_EQ(holders, c.holders);
        EXPECT_EQ(counters, 0);
        EXPECT_EQ(alarm, c.alarmAfter);
    }
}

// The addresses of account files encode what a path would misread; the
// local path keeps the name as it is.
TEST(ReplyDownloads, AccountFileAddressesEncodeReservedCharacters) {
    SaveArea area;
    std::vector<std::pair<std::string, std::string>> fetched;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        StartBatch(frames, "t@q.org#lu(p?w%d x)", "DOWNLOAD:n#1.info,");
        for (const HarnessRequest& r : Requests("get_file")) fetched.emplace_back(r.url, r.target);
    });
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].first, kFiles + "t@q.org%23lu(p%3Fw%25d%20x)/n%231.info");
    EXPECT_EQ(fetched[0].second, "downloads/t@q.org#lu/n#1.info");
}

TEST(ReplyDownloads, FilesArePlacedByTheirStamps) {
    SaveArea area;
    const std::string a = "bo@y.net/";
    area.Write(a + "newer.info", Stamped(100, "local"));
    area.Write(a + "older.info", Stamped(300, "local"));
    area.Write(a + "equal.info", Stamped(200, "local"));
    area.Write(a + "cal.ics", Stamped(900, "local"));
    const std::map<std::string, std::string> served = {{"newer.info", Stamped(200, "served")},
                                                       {"older.info", Stamped(200, "served")},
                                                       {"equal.info", Stamped(200, "served")},
                                                       {"fresh.info", Stamped(1, "served")},
                                                       {"cal.ics", Stamped(1, "served")}};
    Texts outdated, index;
    double fullyMid = -1, maxMid = -1, fully = -1, max = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        StartBatch(frames, "bo@y.net(k1)", "DOWNLOAD:newer.info,older.info,equal.info,fresh.info,cal.ics,");
        const std::vector<HarnessRequest> gets = Requests("get_file");
        ASSERT_EQ(gets.size(), 5u);
        for (size_t i = 0; i < gets.size(); ++i) {
            Answer(frames, gets[i], served.at(gets[i].target.substr(gets[i].target.rfind('/') + 1)));
            if (i == 0) fullyMid = Number("downloaded_fully"), maxMid = Number("max_downloads");
        }
        fully = Number("downloaded_fully");
        max = Number("max_downloads");
        outdated = ListTexts(tovarin::rt::Global("files_outdated_on_server"));
        index = ArrayTexts(tovarin::rt::Global("list_of_files"));
    });
    EXPECT_EQ(area.Read(a + "newer.info"), Stamped(200, "served"));
    EXPECT_EQ(area.Read(a + "older.info"), Stamped(300, "local"));
    EXPECT_EQ(area.Read(a + "equal.info"), Stamped(200, "local"));
    EXPECT_EQ(area.Read(a + "fresh.info"), Stamped(1, "served"));
    EXPECT_EQ(area.Read(a + "cal.ics"), Stamped(1, "served"));
    EXPECT_EQ(outdated, Texts{a + "older.info"});
    const std::string indexFile = area.Read("list_of_files.txt");  // written when the batch ended
    for (const char* name : {"newer.info", "older.info", "equal.info", "fresh.info", "cal.ics"}) {
        EXPECT_NE(std::find(index.begin(), index.end(), a + name), index.end()) << name;
        EXPECT_NE(indexFile.find(a + name), std::string::npos) << name << indexFile;
        EXPECT_FALSE(area.Has("downloads/" + a + name)) << name;
    }
    EXPECT_EQ(fullyMid, 1);  // a file of five: the batch goes on
    EXPECT_EQ(maxMid, 5);
    EXPECT_EQ(fully, 0);  // the last one ended it
    EXPECT_EQ(max, 0);
}

// A file that fails (no connection, or an error page) ends as done: the
// batch still ends, and nothing of it is placed or left behind.
TEST(ReplyDownloads, AFailedFileEndsTheBatchAllTheSame) {
    struct Case {
        const char* what;
        int http, status;
    };
    for (const Case c : {Case{"no connection", 200, -1}, Case{"not found", 404, 0}}) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        area.Write("bo@y.net/b.info", Stamped(5, "local"));
        double alarm = -2, holders = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            tovarin::rt::SetAlarm(Controller(), 1, 30000);
            StartBatch(frames, "bo@y.net(k1)", "DOWNLOAD:a.info,b.info,");
            const std::vector<HarnessRequest> gets = Requests("get_file");
            ASSERT_EQ(gets.size(), 2u);
            Answer(frames, gets[0], Stamped(9, "served"));
            Answer(frames, gets[1], Stamped(9, "error page"), c.http, c.status);
            alarm = tovarin::rt::Alarm(Controller(), 1);
            holders = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
        });
        EXPECT_EQ(area.Read("bo@y.net/a.info"), Stamped(9, "served"));
        EXPECT_EQ(area.Read("bo@y.net/b.info"), Stamped(5, "local"));
        EXPECT_FALSE(area.Has("downloads/bo@y.net/b.info"));
        EXPECT_EQ(alarm, 0);
        EXPECT_EQ(holders, 1);
    }
}

TEST(ReplyDownloads, ProgressCountsOnlyWithAKnownLength) {
    SaveArea area;
    double unknown = -1, known = -1, next = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        StartBatch(frames, "bo@y.net(k1)", "DOWNLOAD:a.info,");
        const double id = Requests("get_file").at(0).id;
        Deliver({id, 1, "", 200, -1, 500});
        unknown = Number("download_partials");
        Deliver({id, 1, "", 200, 400, 100});
        known = Number("download_partials");
        Reply("FORGOT:OK");
        next = Number("download_partials");
    });
    EXPECT_EQ(unknown, 0);
    EXPECT_DOUBLE_EQ(known, 0.25);
    EXPECT_EQ(next, 0);  // every event starts it at 0
}

// An upload's answer is an event like any other: it clears the progress
// of the download that reported in the event before, and the batch's
// size is taken in it too.
TEST(ReplyDownloads, AnUploadsAnswerAlsoStartsTheProgressAfresh) {
    SaveArea area;
    area.Write("bo@y.net/n.ag", "note");
    double partial = -1, max = -1, before = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array",
                                         tovarin::rt::Array({Text("bo@y.net(k1)/n.ag")}));
        Script(ktl_Script_sc_upload_array);
        const HarnessRequest upload = Requests("post", true).back();
        ASSERT_NE(upload.body.find("action=upload&url=bo@y.net(k1)/n.ag"), std::string::npos);
        StartBatch(frames, "bo@y.net(k1)", "DOWNLOAD:a.info,b.info,");
        tovarin::rt::SetInstanceVariable(ControllerId(), "max_downloads", Num(0));
        Deliver({double(Requests("get_file").at(0).id), 1, "", 200, 400, 100});
        before = Number("download_partials");
        Deliver({double(upload.id), 0, "UPLOADED:n.ag"});
        partial = Number("download_partials");
        max = Number("max_downloads");
    });
    EXPECT_DOUBLE_EQ(before, 0.25);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(max, 2);
}

// Twenty names answered one at a time: never more than eight GETs wait for
// an answer, and every file arrives.
TEST(ReplyDownloads, AtMostEightFetchesAreInFlight) {
    SaveArea area;
    std::string list = "DOWNLOAD:";
    for (int i = 0; i < 20; ++i) list += "f" + std::to_string(i) + ".info,";
    size_t most = 0, total = 0;
    double max = -1;
    Texts order;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        StartBatch(frames, "bo@y.net(k1)", list);
        for (int round = 0; round < 40; ++round) {
            const std::vector<HarnessRequest> open = Requests("get_file", true);
            most = std::max(most, open.size());
            if (open.empty()) break;
            Answer(frames, open.front(), Stamped(7, open.front().target));
            if (round == 0) max = Number("max_downloads");
        }
        for (const HarnessRequest& r : Requests("get_file")) order.push_back(r.target);
        total = order.size();
    });
    EXPECT_EQ(most, 8u);
    EXPECT_EQ(total, 20u);
    EXPECT_EQ(max, 20);  // the progress counts the waiting files too
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i) + ".info";
        EXPECT_EQ(order[size_t(i)], "downloads/bo@y.net/" + name);
        EXPECT_EQ(area.Read("bo@y.net/" + name), Stamped(7, "downloads/bo@y.net/" + name)) << name;
    }
}

TEST(ReplyDownloads, SyncPostsNamedFilesWholeAndAsksForNamedAccounts) {
    SaveArea area;
    const std::string calendar = "BEGIN:VCALENDAR\nX-WR-CALNAME:a&b=c\nEND:VCALENDAR\n";
    area.Write("bo@y.net/c.ics", calendar);
    Texts bodies, none;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Reply("SYNC:");
        none = PostBodies("/php/sync.php?");
        Reply(
            "SYNC:UPLOADbo@y.net(k1)/c.ics,DOWNLOADbo@y.net(k1),UPLOADbo@y.net(k1)/gone.ics,x,UPLOADbo@y.net(k1)/"
            "../c.ics,DOWNLOADlast(k),UPLOADbo@y.net(k/1)/c.ics,");
        bodies = PostBodies("/php/sync.php?");
    });
    EXPECT_TRUE(none.empty());
    const std::string sent =
        "&text=BEGIN:VCALENDAR\nX-WR-CALNAME:aQwErTy[AND]bQwErTy[EQUALS]c\nEND:VCALENDAR\n&key=" + kKey;
    // A "/" in the password does not cut the file name short.
    EXPECT_EQ(bodies,
              (Texts{"action=upload&url=bo@y.net(k1)/c.ics" + sent, "action=download&url=bo@y.net(k1)&key=" + kKey,
                     "action=download&url=last(k)&key=" + kKey, "action=upload&url=bo@y.net(k/1)/c.ics" + sent}));
}

// A "DOWNLOAD:" answering a "SYNC:" request is fetched for the account it
// answers, not for the last sign-in's.
TEST(ReplyDownloads, ADownloadListIsFetchedForTheAccountItAnswers) {
    SaveArea area;
    Texts targets;
    std::string remembered;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Script(ktl_Script_sc_download, {Text("bo@y.net(k1)")});
        Reply("SYNC:DOWNLOADal@y.net(k2),");
        std::vector<HarnessRequest> posts;
        for (const HarnessRequest& r : Requests("post"))
            if (r.url.find("/php/sync.php?") != std::string::npos) posts.push_back(r);
        ASSERT_EQ(posts.size(), 2u);
        Answer(frames, posts[1], "DOWNLOAD:x.info,");
        Answer(frames, posts[0], "DOWNLOAD:y.info,");
        for (const HarnessRequest& r : Requests("get_file")) targets.push_back(r.target);
        remembered = TextOf(tovarin::rt::Global("download_account_url"));
    });
    EXPECT_EQ(targets, (Texts{"downloads/al@y.net/x.info", "downloads/bo@y.net/y.info"}));
    EXPECT_EQ(remembered, "bo@y.net(k1)");
}

// The service answers a student's upload that it merged with the teacher's
// grade by asking for that one file: the merged copy (stamped newer) takes
// the local one's place, but a local copy whose own upload still waits in
// the queue stays, and is not counted outdated (its upload goes anyway).
TEST(ReplyDownloads, AMergedCopyNeverReplacesALocalOneWhoseUploadWaits) {
    SaveArea area;
    const std::string a = "bo@y.net/";
    area.Write(a + "sent.course", Stamped(100, "local"));
    area.Write(a + "queued.course", Stamped(100, "local"));
    Texts downloads, fetched, outdated;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        ASSERT_NE(Controller(), nullptr);
        tovarin::rt::SetInstanceVariable(tovarin::rt::BuiltinVariable("id", Controller()), "upload_array",
                                         tovarin::rt::Array({Text("bo@y.net(k1)/queued.course")}));
        Reply("SYNC:DOWNLOADbo@y.net(k1)/sent.course,DOWNLOADbo@y.net(k1)/queued.course,");
        std::vector<HarnessRequest> posts;
        for (const HarnessRequest& r : Requests("post"))
            if (r.url.find("/php/sync.php?") != std::string::npos) posts.push_back(r);
        ASSERT_EQ(posts.size(), 2u);
        for (const HarnessRequest& r : posts) downloads.push_back(r.body);
        Answer(frames, posts[0], "DOWNLOAD:sent.course,");
        Answer(frames, posts[1], "DOWNLOAD:queued.course,");
        for (const HarnessRequest& r : Requests("get_file")) {
            fetched.push_back(r.target);
            Answer(frames, r, Stamped(200, "merged"));
        }
        outdated = ListTexts(tovarin::rt::Global("files_outdated_on_server"));
    });
    EXPECT_EQ(downloads, (Texts{"action=download&url=bo@y.net(k1)/sent.course&key=" + kKey,
                                "action=download&url=bo@y.net(k1)/queued.course&key=" + kKey}));
    EXPECT_EQ(fetched, (Texts{"downloads/bo@y.net/sent.course", "downloads/bo@y.net/queued.course"}));
    EXPECT_EQ(area.Read(a + "sent.course"), Stamped(200, "merged"));
    EXPECT_EQ(area.Read(a + "queued.course"), Stamped(100, "local"));
    EXPECT_TRUE(outdated.empty());
    EXPECT_FALSE(area.Has("downloads/" + a + "queued.course"));
}

// A course file keeps the copy last exchanged with the service (its base):
// a local copy equal to it takes what the service holds now, unless that is
// older than the base; one with changes of its own stays, and goes up with
// the credentials the program holds for its folder unless it waits already
// (a teacher's grade saved before a kill, sent at the next start); a file
// without a base takes one when its copy is the service's.
TEST(ReplyDownloads, CourseFilesArePlacedByTheirBase) {
    SaveArea area;
    const std::string a = "bo@y.net/", kid = "kid@x.com/";
    struct File {
        std::string path, local, base, served;
    };
    const File files[] = {
        {a + "taken.course", Stamped(100, "local"), Stamped(100, "local"), Stamped(200, "served")},
        {a + "same.course", Stamped(100, "local"), Stamped(100, "local"), Stamped(100, "served")},
        {a + "overtaken.course", Stamped(300, "mine"), Stamped(300, "mine"), Stamped(200, "older")},
        {a + "unsent.course", Stamped(400, "edited"), Stamped(100, "base"), Stamped(500, "other's")},
        {a + "queued.course", Stamped(400, "edited"), Stamped(100, "base"), Stamped(500, "other's")},
        {a + "first.course", Stamped(50, "same"), "", Stamped(50, "same")},
        {kid + "graded.course", Stamped(400, "graded"), Stamped(100, "pushed"), Stamped(500, "ticked")},
    };
    for (const File& f : files) {
        area.Write(f.path, f.local);
        if (!f.base.empty()) area.Write("sync_bases/" + f.path, f.base);
    }
    Texts queue, outdated;
    Harness_Run(R"({"globals": {"accounts": [[false, "Bo", false, "bo@y.net", "k1", true]]}})",
                [&](const HarnessFrames& frames) {
                    tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array",
                                                     tovarin::rt::Array({Text("bo@y.net(k1)/queued.course")}));
                    StartBatch(frames, "bo@y.net(k1)",
                               "DOWNLOAD:taken.course,same.course,overtaken.course,unsent.course,queued.course,"
                               "first.course,");
                    Reply("DOWNLOAD_STUDENT_FILES:kid@x.com(C1):graded.course,");
                    for (const HarnessRequest& r : Requests("get_file", true)) {
                        const std::string name = r.target.substr(r.target.find('/') + 1);
                        for (const File& f : files)
                            if (f.path == name) Answer(frames, r, f.served);
                    }
                    queue = ArrayTexts(tovarin::rt::InstanceVariable(ControllerId(), "upload_array"));
                    outdated = ListTexts(tovarin::rt::Global("files_outdated_on_server"));
                });
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {a + "taken.course", {Stamped(200, "served"), Stamped(200, "served")}},
        {a + "same.course", {Stamped(100, "served"), Stamped(100, "served")}},
        {a + "overtaken.course", {Stamped(300, "mine"), Stamped(300, "mine")}},
        {a + "unsent.course", {Stamped(400, "edited"), Stamped(100, "base")}},
        {a + "queued.course", {Stamped(400, "edited"), Stamped(100, "base")}},
        {a + "first.course", {Stamped(50, "same"), Stamped(50, "same")}},
        {kid + "graded.course", {Stamped(400, "graded"), Stamped(100, "pushed")}},
    };
    for (const auto& [path, localAndBase] : expected) {
        SCOPED_TRACE(path);
        EXPECT_EQ(area.Read(path), localAndBase.first);
        EXPECT_EQ(area.Read("sync_bases/" + path), localAndBase.second);
        EXPECT_FALSE(area.Has("downloads/" + path));
    }
    std::sort(queue.begin(), queue.end());
    EXPECT_EQ(queue,
              (Texts{"bo@y.net(k1)/queued.course", "bo@y.net(k1)/unsent.course", "kid@x.com(C1)/graded.course"}));
    EXPECT_TRUE(outdated.empty()) << ::testing::PrintToString(outdated);
}

// The upload post of a queue entry whose body names it, or nothing.
std::optional<HarnessRequest> UploadPost(const std::string& entry, size_t nth = 0) {
    for (const HarnessRequest& r : Requests("post"))
        if (r.body.find("action=upload&url=" + entry + "&") != std::string::npos && nth-- == 0) return r;
    return std::nullopt;
}

// A student's save is kept by the service under her current credential and
// merged with her teacher's grade, while an entry of the same file under a
// credential the service refuses (one her program held before) waits in
// the queue, or is still on its way with the same text. That entry holds
// nothing the service has not acknowledged: the merged copy takes the local
// one's place, and an answer to a post made before it leaves it the base.
// A post on its way with a later save in it keeps the local copy, which its
// own answer brings back merged.
TEST(ReplyDownloads, AMergedCopyIsTakenInWhateverWaitsWithNothingNewInIt) {
    const std::string kept = "stu@x.org(new)/c.course", refused = "stu@x.org(old)/c.course";
    const std::string local = "stu@x.org/c.course", base = "sync_bases/stu@x.org/c.course";
    const std::string pushed = Stamped(100, "pushed"), saved = Stamped(200, "ticked"), later = Stamped(250, "noted");
    const std::string merged = Stamped(201, "ticked and graded");
    enum class Other { RefusedFirst, RefusedOnItsWay, KeptOnItsWay, LaterSaveOnItsWay };
    struct Case {
        const char* name;
        Other other;
        std::string local, base;
    };
    const Case cases[] = {
        {"the refused entry is queued again", Other::RefusedFirst, merged, merged},
        {"the refused entry is on its way", Other::RefusedOnItsWay, merged, merged},
        {"a post of the base is kept after the copy came", Other::KeptOnItsWay, merged, merged},
        {"a later save is on its way", Other::LaterSaveOnItsWay, later, saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        area.Write(local, saved);
        area.Write(base, pushed);
        Harness_Run(R"({"globals": {"sync_id": "7", "accounts": [[false, "Stu", true, "stu@x.org", "new", true]]}})",
                    [&](const HarnessFrames& frames) {
                        // Kept first, so that the other is the later post of the two.
                        tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array",
                                                         tovarin::rt::Array({Text(kept), Text(refused)}));
                        Script(ktl_Script_sc_upload_array);
                        const auto mine = UploadPost(kept), other = UploadPost(refused);
                        ASSERT_TRUE(mine && other);
                        Answer(frames, *mine, "SYNC:DOWNLOAD" + kept + ",");
                        if (c.other == Other::RefusedFirst) Answer(frames, *other, "SYNC:NO ACCOUNT");
                        if (c.other == Other::LaterSaveOnItsWay) {
                            area.Write(local, later);
                            tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array",
                                                             tovarin::rt::Array({Text(kept)}));
                            Script(ktl_Script_sc_upload_array);
                            ASSERT_TRUE(UploadPost(kept, 1));
                        }
                        std::optional<HarnessRequest> list;
                        for (const HarnessRequest& r : Requests("post", true))
                            if (r.body.find("action=download&url=" + kept) != std::string::npos) list = r;
                        ASSERT_TRUE(list);
                        Answer(frames, *list, "DOWNLOAD:c.course,");
                        const std::vector<HarnessRequest> gets = Requests("get_file", true);
                        ASSERT_EQ(gets.size(), 1u);
                        Answer(frames, gets[0], merged);
                        if (c.other == Other::RefusedOnItsWay) Answer(frames, *other, "SYNC:NO ACCOUNT");
                        if (c.other == Other::KeptOnItsWay) Answer(frames, *other, "UPLOADED:c.course");
                    });
        EXPECT_EQ(area.Read(local), c.local);
        EXPECT_EQ(area.Read(base), c.base);
        EXPECT_FALSE(area.Has("downloads/" + local));
    }
}

}  // namespace ReplyDownloadsTestLocal
}  // namespace

namespace {
namespace ReplyDownloadsTestLocal {

using namespace replytest;

std::string Stamp(long long stamp, const std::string& main) {
    return "{\"sync_time\":[" + std::to_string(stamp) + "],\"main\":[" + main + "]}";
}

// The login screen's two files per saved account: a newer copy replaces
// the file and refreshes the circle's name or picture; an older one is
// dropped and the local copy marked for upload; an equal one is dropped.
// Only the saved file's name carries the download's "_temp": an account
// whose own name holds it is still matched with its files.
TEST(ReplyLoginDownloads, SavedAccountsTakeNewerCopiesOnly) {
    struct Case {
        const char* what;
        long long local, served;
        bool replaced, outdated;
    };
    for (const char* account : {"kim@school.org", "ann_temple@school.org"})
        for (const Case c : {Case{"newer", 100, 200, true, false}, Case{"older", 300, 200, false, true},
                             Case{"equal", 200, 200, false, false}}) {
            SCOPED_TRACE(std::string(account) + ", " + c.what);
            SaveArea area;
            const std::string a = std::string(account) + "/";
            const std::string fields = std::string("\"\",\"") + account + "\",\"x\",\"1\"";
            area.Write(a + "account.info", Stamp(c.local, "1,\"Kim\"," + fields));
            area.Write(a + "account_temp.info", Stamp(c.served, "1,\"Kim QwErTy[AND] Co\"," + fields));
            area.Write(a + "profile.img", Stamp(c.local, "\"AAAA\""));
            // 100 x 100 pixels of 4 bytes, as base64.
            area.Write(a + "profile_temp.img", Stamp(c.served, "\"" + std::string(53336, 'A') + "\""));
            std::string shown, listed;
            bool picture = false;
            Texts outdated;
            Harness_Run("{}", [&](const HarnessFrames&) {
                const LoginScreen s = SetUpLogin("", "");
                tovarin::rt::SetGlobal(
                    "accounts",
                    tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Kim"), ZVRValue::Bool(false),
                                                            Text(account), Text("x"), ZVRValue::Bool(true)})}));
                tovarin::rt::SetInstanceVariable(s.login, "list",
                                                 tovarin::rt::Array({tovarin::rt::Array({Num(-1), Text("Kim")})}));
                tovarin::rt::Call(g_Func_ds_list_add, {Field("list_of_downloads_login"), Num(5)});
                tovarin::rt::Call(g_Func_ds_list_add, {Field("list_of_downloads_login"), Num(6)});
                Deliver({5, 0, area.Path(a + "account_temp.info")});
                Deliver({6, 0, area.Path(a + "profile_temp.img")});
                shown = TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 1));
                const ZVRValue row = tovarin::rt::Element(tovarin::rt::InstanceVariable(s.login, "list"), 0);
                listed = TextOf(tovarin::rt::Element(row, 1));
                picture = tovarin::rt::Number(tovarin::rt::Element(row, 0), -1) >= 0 &&
                          tovarin::rt::Truthy(tovarin::rt::Call(g_Func_sprite_exists, {tovarin::rt::Element(row, 0)}));
                outdated = ListTexts(tovarin::rt::Global("files_outdated_on_server"));
            });
            EXPECT_FALSE(area.Has(a + "account_temp.info"));
            EXPECT_FALSE(area.Has(a + "profile_temp.img"));
            EXPECT_EQ(shown, c.replaced ? "Kim & Co" : "Kim");
            EXPECT_EQ(listed, c.replaced ? "Kim & Co" : "Kim");
            EXPECT_EQ(picture, c.replaced);
            EXPECT_EQ(area.Read(a + "account.info").find("Co") != std::string::npos, c.replaced);
            EXPECT_EQ(outdated, c.outdated ? (Texts{a + "account.info", a + "profile.img"}) : Texts{});
        }
}

// A saved account's file that did not come (no connection, or an error page
// saved in its place, however newer its stamp reads) leaves the login list
// and is never put in place; the page saved for it is deleted.
TEST(ReplyLoginDownloads, AFailedDownloadIsNeverPlaced) {
    struct Case {
        const char* what;
        int http, status;
    };
    for (const Case c : {Case{"not found", 404, 0}, Case{"no connection", 0, -1}}) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        const std::string a = "kim@school.org/";
        area.Write(a + "account.info", Stamp(100, "1,\"Kim\",\"\",\"kim@school.org\",\"x\",\"1\""));
        area.Write(a + "account_temp.info", Stamp(900, "1,\"Not Found\",\"\",\"kim@school.org\",\"x\",\"1\""));
        double left = -1;
        std::string shown;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SetUpLogin("", "");
            tovarin::rt::SetGlobal(
                "accounts",
                tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Kim"), ZVRValue::Bool(false),
                                                        Text("kim@school.org"), Text("x"), ZVRValue::Bool(true)})}));
            tovarin::rt::Call(g_Func_ds_list_add, {Field("list_of_downloads_login"), Num(5)});
            Deliver({5, double(c.status), c.status == 0 ? area.Path(a + "account_temp.info") : "", double(c.http)});
            left = tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_list_size, {Field("list_of_downloads_login")}));
            shown = TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 1));
        });
        EXPECT_EQ(left, 0);
        EXPECT_EQ(shown, "Kim");
        EXPECT_NE(area.Read(a + "account.info").find("\"Kim\""), std::string::npos);
        EXPECT_EQ(area.Has(a + "account_temp.info"), c.status != 0);  // a failed result names no file
    }
}

// A served account file whose "main" is no list (a number there would
// name some live list), or holds no plain name as its element 1, is still
// put in place, but it names no one: the login list and the saved account
// keep the name they had.
TEST(ReplyLoginDownloads, AMainHoldingNoNameLeavesTheShownName) {
    for (const char* main : {"\"Kim & Co\"", "LIVE", "{\"1\":\"Kim & Co\"}", "[]", "[1]", "[1,[\"Kim & Co\"]]",
                             "[1,{\"1\":\"Kim & Co\"}]"}) {
        SCOPED_TRACE(main);
        SaveArea area;
        const std::string a = "kim@school.org/";
        area.Write(a + "account.info", Stamp(100, "1,\"Kim\",\"\",\"kim@school.org\",\"x\",\"1\""));
        std::string shown, listed;
        bool delivered = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const LoginScreen s = SetUpLogin("", "");
            const ZVRValue unrelated = tovarin::rt::Call(g_Func_ds_list_create, {});
            tovarin::rt::Call(g_Func_ds_list_add, {unrelated, Text("first")});
            tovarin::rt::Call(g_Func_ds_list_add, {unrelated, Text("Not Kim")});
            const std::string member =
                std::string(main) == "LIVE" ? std::to_string(int(tovarin::rt::Number(unrelated))) : main;
            area.Write(a + "account_temp.info", "{\"sync_time\":[200],\"main\":" + member + "}");
            tovarin::rt::SetGlobal(
                "accounts",
                tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Kim"), ZVRValue::Bool(false),
                                                        Text("kim@school.org"), Text("x"), ZVRValue::Bool(true)})}));
            tovarin::rt::SetInstanceVariable(s.login, "list",
                                             tovarin::rt::Array({tovarin::rt::Array({Num(-1), Text("Kim")})}));
            tovarin::rt::Call(g_Func_ds_list_add, {Field("list_of_downloads_login"), Num(5)});
            // Caught here only so that every case reports.
            try {
                Deliver({5, 0, area.Path(a + "account_temp.info")});
                delivered = true;
            } catch (const std::exception&) {
            }
            shown = TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 1));
            listed = TextOf(
                tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::InstanceVariable(s.login, "list"), 0), 1));
        });
        EXPECT_TRUE(delivered);
        EXPECT_EQ(shown, "Kim");
        EXPECT_EQ(listed, "Kim");
        EXPECT_FALSE(area.Has(a + "account_temp.info"));
    }
}

}  // namespace ReplyDownloadsTestLocal
}  // namespace

namespace {
namespace ReplyDownloadsTestLocal {

using namespace replytest;

// A student the teacher's computer has never listed (made on another
// computer, or added after the sidebar file was last written) is named by
// its account, as the student-created reply names a new one: the sidebar
// and the dashboard never show a blank row.
TEST(ReplyStudentFiles, ANewStudentRecordIsNamedByItsAccount) {
    SaveArea area;
    std::map<std::string, std::string> names;
    Harness_Run("{}", [&](const HarnessFrames&) {
        Reply("DOWNLOAD_STUDENT_FILES:t@q.org#lu(c1):a.info,ann@q.org(c2):b.info,");
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
            names[TextOf(tovarin::rt::InstanceVariable(s, "username"))] =
                TextOf(tovarin::rt::InstanceVariable(s, "name"));
        });
    });
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"t@q.org#lu", "lu"}, {"ann@q.org", "ann@q.org"}}));
}

// A student's account file that arrives newer than the teacher's copy
// brings the display name the student chose (in the first sign-in wizard)
// to the teacher's record of the student; an empty name, or a copy that is
// not newer, leaves the record as it was.
TEST(ReplyStudentFiles, TheNameAStudentChoseReachesTheTeachersRecord) {
    struct Case {
        const char* what;
        long long servedStamp;
        std::string chosen;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"newer, with a name", 200, "Ann Lee", "Ann Lee"},
        {"newer, no name chosen", 200, "", "ann@q.org"},
        {"not newer than the teacher's copy", 50, "Ann Lee", "ann@q.org"},
    };
    for (const Case& c : cases) {
        SaveArea area;
        area.Write("ann@q.org/account.info", R"({"sync_time":[100],"main":[false,"","","ann@q.org","x","1"]})");
        std::string name;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Script(ktl_Script_sc_add_to_list_of_files, {Text("ann@q.org/account.info")});
            Reply("DOWNLOAD_STUDENT_FILES:ann@q.org(c2):account.info,");
            const std::vector<HarnessRequest> gets = Requests("get_file");
            ASSERT_EQ(gets.size(), 1u);
            Answer(frames, gets[0],
                   "{\"sync_time\":[" + std::to_string(c.servedStamp) + "],\"main\":[false,\"" + c.chosen +
                       "\",\"\",\"ann@q.org\",\"x\",\"1\"]}");
            tovarin::rt::ForEachInstance(
                kObjectStudent, [&](const ZVRValue& s) { name = TextOf(tovarin::rt::InstanceVariable(s, "name")); });
        });
        EXPECT_EQ(name, c.want) << c.what;
    }
}

// A student's served account file whose "main" is no list (a number there
// would name some live list of the teacher's) brings no name: the record
// keeps the one it had.
TEST(ReplyStudentFiles, AMainHoldingNoNameBringsNoName) {
    // A "main" that is no list, one too short to hold a name, and one whose
    // name is a nested list or map (read as it stands, its handle's number).
    for (const char* main :
         {"\"Ann Lee\"", "LIVE", "{\"1\":\"Ann Lee\"}", "[]", "[1]", "[1,[\"Ann Lee\"]]", "[1,{\"1\":\"Ann Lee\"}]"}) {
        SCOPED_TRACE(main);
        SaveArea area;
        area.Write("ann@q.org/account.info", R"({"sync_time":[100],"main":[false,"","","ann@q.org","x","1"]})");
        std::string name;
        bool answered = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue unrelated = tovarin::rt::Call(g_Func_ds_list_create, {});
            tovarin::rt::Call(g_Func_ds_list_add, {unrelated, Text("first")});
            tovarin::rt::Call(g_Func_ds_list_add, {unrelated, Text("Not Ann")});
            const std::string member =
                std::string(main) == "LIVE" ? std::to_string(int(tovarin::rt::Number(unrelated))) : main;
            Script(ktl_Script_sc_add_to_list_of_files, {Text("ann@q.org/account.info")});
            Reply("DOWNLOAD_STUDENT_FILES:ann@q.org(c2):account.info,");
            const std::vector<HarnessRequest> gets = Requests("get_file");
            ASSERT_EQ(gets.size(), 1u);
            // Caught here only so that every case reports.
            try {
                Answer(frames, gets[0], "{\"sync_time\":[200],\"main\":" + member + "}");
                answered = true;
            } catch (const std::exception&) {
            }
            tovarin::rt::ForEachInstance(
                kObjectStudent, [&](const ZVRValue& s) { name = TextOf(tovarin::rt::InstanceVariable(s, "name")); });
        });
        EXPECT_TRUE(answered);
        EXPECT_EQ(name, "ann@q.org");
    }
}

// A student whose deletion is waiting for its answer gets no new record
// and no files from a students' list that still names it.
TEST(ReplyStudentFiles, AStudentBeingDeletedIsLeftToTheDeletionsAnswer) {
    SaveArea area;
    Texts usernames, targets;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue leaving = Create(kObjectStudent);
        tovarin::rt::SetInstanceVariable(leaving, "username", Text("t@q.org#lu"));
        tovarin::pickers::TrackStudentDeletion(Num(555), tovarin::rt::InstanceOf(leaving),
                                               tovarin::rt::Array({Text("lu"), Num(0), leaving}), 0);
        tovarin::rt::Call(g_Func_instance_destroy, {leaving});
        Reply("DOWNLOAD_STUDENT_FILES:t@q.org#lu(c1):a.info,t@q.org#mo(c2):b.info,");
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
            usernames.push_back(TextOf(tovarin::rt::InstanceVariable(s, "username")));
        });
        for (const HarnessRequest& r : Requests("get_file")) targets.push_back(r.target);
    });
    EXPECT_EQ(usernames, Texts{"t@q.org#mo"});
    EXPECT_EQ(targets, Texts{"downloads/t@q.org#mo/b.info"});
    EXPECT_TRUE(area.Has("t@q.org#mo/noaccess.txt"));
    EXPECT_FALSE(area.Has("t@q.org#lu/noaccess.txt"));
}

}  // namespace ReplyDownloadsTestLocal
}  // namespace
