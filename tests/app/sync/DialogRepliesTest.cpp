// The invitation, library, calendar and student-creation replies with
// recorded texts: what each leaves behind (the teachers asking, the library
// flag, the tables' grids and contents, the previews, student records and
// their folder markers, the statements shown and the posts made), and the
// texts that must change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/AppIndices.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sync/ReplyTestSupport.h"

namespace {

using namespace replytest;
using apptest::BuiltinSpy;

// Has to stay above kLibraryList, which is built from it: constants in one file are initialised in
// the order they are written.
const std::string kKey(tovarin::shared::kServiceAccessKey);
// The exact body of the request for the library list. Comparing posts with it shows both that the
// list was asked for again and that nothing else was posted.
const std::string kLibraryList = "action=get_library&key=" + kKey;

// What a reply left behind.
struct Outcome {
    Texts statements, libraryPosts, debug, pending, viewerContents, previewContents, students;
    std::string idText;
    bool pendingIsNumber = false, inLibrary = false, gridAlive = true, markerMade = false;
    double grid = -2, pendingNumber = -1;
};

// Runs one reply with two library tables (one holding a grid), two course
// previews, the course word "Module", one teacher asking already, and the
// course flagged as not in the library (or as in it).
Outcome RunReply(const std::string& reply, bool inLibrary = false, bool tablesOpen = true) {
    SaveArea area;
    Outcome o;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("terminology_course", Text("Module"));
        tovarin::rt::SetGlobal("pending_teachers", tovarin::rt::Array({Text("old@q.edu(Dr Old)")}));
        tovarin::rt::SetInstanceVariable(ControllerId(), "is_in_library", ZVRValue::Bool(inLibrary));
        // Placeholders for a run without tables: -1 is what a table without a grid holds, and -4
        // is the runtime's value for no instance.
        ZVRValue grid = Num(-1), withGrid = Num(-4);
        if (tablesOpen) {
            withGrid = Create(kObjectDataViewer, "la_10");
            grid = tovarin::rt::Call(g_Func_ds_grid_create, {Num(6), Num(2)});
            tovarin::rt::SetInstanceVariable(withGrid, "ds_grid_library", grid);
            const ZVRValue empty = Create(kObjectDataViewer, "la_10");
            tovarin::rt::SetInstanceVariable(empty, "ds_grid_library", Num(-1));
            for (int i = 0; i < 2; ++i) Create(kObjectCoursePreview, "la_10");
        }
        // The spy starts after the setup, so the list holds only messages caused by the reply.
        BuiltinSpy debug("show_debug_message");
        Reply(reply);
        o.debug = debug.Calls();
        o.statements = Statements();
        tovarin::rt::ForEachInstance(kObjectWindowStatement, [&](const ZVRValue& w) {
            o.idText = TextOf(tovarin::rt::InstanceVariable(w, "id_text"));
        });
        for (const std::string& body : PostBodies("/php/library.php?")) o.libraryPosts.push_back(body);
        const ZVRValue pending = tovarin::rt::Global("pending_teachers");
        // An empty invitation list is stored as the plain number 0 and not as an array, so both
        // the missing length and the number are checked to tell the two apart.
        o.pendingIsNumber = tovarin::rt::Length(pending) == 0 && tovarin::rt::NumberOf(pending, &o.pendingNumber);
        o.pending = ArrayTexts(pending);
        o.inLibrary = tovarin::rt::Truthy(Field("is_in_library"));
        if (tablesOpen) {
            o.grid = tovarin::rt::Number(tovarin::rt::InstanceVariable(withGrid, "ds_grid_library"), -2);
            // Asks about the handle kept from the setup, because a table variable set to -1 would
            // not show whether the grid itself was destroyed.
            o.gridAlive = tovarin::rt::Truthy(tovarin::rt::Call(g_Func_ds_exists, {grid, Num(5)}));
        }
        tovarin::rt::ForEachInstance(kObjectDataViewer, [&](const ZVRValue& v) {
            o.viewerContents.push_back(TextOf(tovarin::rt::InstanceVariable(v, "raw_content")));
        });
        tovarin::rt::ForEachInstance(kObjectCoursePreview, [&](const ZVRValue& p) {
            o.previewContents.push_back(TextOf(tovarin::rt::InstanceVariable(p, "library_download")));
        });
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
            const auto text = [&](const char* n) { return TextOf(tovarin::rt::InstanceVariable(s, n)); };
            o.students.push_back(text("name") + "|" + text("username") + "|" + text("password"));
        });
    });
    // Looks for both folders a reply here could create: the valid student's, and "x", the name at
    // the end of "CREATE_STUDENT:DONE../x".
    o.markerMade = area.Has("t@q.org#kim/noaccess.txt") || area.Has("x/noaccess.txt");
    return o;
}

// Nothing of the flags, the tables, the teachers or the records changed, and
// nothing was shown or posted.
void ExpectNothing(const Outcome& o, bool inLibrary = false) {
    EXPECT_TRUE(o.statements.empty());
    EXPECT_TRUE(o.libraryPosts.empty());
    EXPECT_EQ(o.pending, Texts{"old@q.edu(Dr Old)"});
    EXPECT_EQ(o.inLibrary, inLibrary);
    EXPECT_NE(o.grid, -1);
    EXPECT_TRUE(o.gridAlive);
    EXPECT_EQ(o.viewerContents, (Texts{"", ""}));
    EXPECT_EQ(o.previewContents, (Texts{"", ""}));
    EXPECT_TRUE(o.students.empty());
    EXPECT_FALSE(o.markerMade);
}

// Begins with a space because the teacher's name is put in front of it.
const std::string kOneTeacher =
    " has requested to add you as their student. Please go to Preferences in the toolbar to accept this request.";
// Used for every count but one, so it also follows a 0.
const std::string kTeachers =
    " teachers have requested to add you as their student. Please go to Preferences in the toolbar to accept their "
    "requests.";
// The whole statement for a refusal without a reason. A reason follows it after an empty line.
const std::string kNotCreated = "Create student account|The account could not be created.";

// Pairs each reply with the flag's starting value and a check of its own. Where the flag should
// change it starts as the opposite, and replies that mean nothing go through ExpectNothing.
TEST(DialogReplies, EachReplyLeavesItsOwnEffects) {
    struct Case {
        std::string reply;
        bool inLibrary;
        std::function<void(const Outcome&)> check;
    };
    const Case cases[] = {
        {"NEWINVITE:NONE", false, [](const Outcome& o) { ExpectNothing(o); }},
        {"NEWINVITE:p@q.edu(Dr Ng)", false,
         [](const Outcome& o) {
             // The new list replaces the old one: the teacher who was already waiting is gone.
             EXPECT_EQ(o.pending, Texts{"p@q.edu(Dr Ng)"});
             EXPECT_EQ(o.statements, Texts{"Tovarin|Dr Ng" + kOneTeacher});
         }},
        // The entry's last character goes whole, even when it is not the ")".
        {"NEWINVITE:t@x(Zo\xC3\xAB", false,
         [](const Outcome& o) {
             EXPECT_EQ(o.pending, Texts{"t@x(Zo\xC3\xAB"});
             // The name runs from after the "(" up to, but without, the last character. That
             // character is two bytes long here, and removing a single byte would leave half of it
             // behind "Zo".
             EXPECT_EQ(o.statements, Texts{"Tovarin|Zo" + kOneTeacher});
         }},
        {"NEWINVITE:p@q.edu(Dr Ng),r@q.edu(Mr Ode)", false,
         [](const Outcome& o) {
             EXPECT_EQ(o.pending, (Texts{"p@q.edu(Dr Ng)", "r@q.edu(Mr Ode)"}));
             // With more than one entry the statement gives their number in place of a name.
             EXPECT_EQ(o.statements, Texts{"Tovarin|2" + kTeachers});
         }},
        {"NEWINVITE:", false,
         [](const Outcome& o) {
             // Nothing after the colon means no entries, so the list becomes the number 0 and the
             // statement counts 0 teachers. "NEWINVITE:NONE" differs: it leaves the waiting list
             // as it was.
             EXPECT_TRUE(o.pendingIsNumber);
             EXPECT_EQ(o.pendingNumber, 0);
             EXPECT_EQ(o.statements, Texts{"Tovarin|0" + kTeachers});
         }},
        {"ACCEPTTEACHER:x", false, [](const Outcome& o) { ExpectNothing(o); }},
        {"DECLINETEACHER:x", false, [](const Outcome& o) { ExpectNothing(o); }},
        {"LIBRARY:UPDATED", false,
         [](const Outcome& o) {
             // The chosen word "Module" replaces only the one in the title; the sentence below it
             // keeps "course".
             EXPECT_EQ(o.statements,
                       Texts{"Module updated|Your course has been successfully updated. Thank you for your "
                             "contribution!"});
             // The old grid is destroyed and its variable set to -1, and the list is requested
             // again, so the table does not go on showing old contents.
             EXPECT_EQ(o.grid, -1);
             EXPECT_FALSE(o.gridAlive);
             EXPECT_EQ(o.libraryPosts, Texts{kLibraryList});
             EXPECT_FALSE(o.inLibrary);
         }},
        {"LIBRARY:ADDED_TO", false,
         [](const Outcome& o) {
             EXPECT_TRUE(o.inLibrary);
             EXPECT_TRUE(o.debug.empty());  // the publish label's update is found and run
             EXPECT_EQ(o.statements, Texts{"Module published|Congratulations, your course has been successfully "
                                           "published for others to use. Thank you for your contribution!"});
             EXPECT_EQ(o.grid, -1);
             EXPECT_FALSE(o.gridAlive);
             EXPECT_EQ(o.libraryPosts, Texts{kLibraryList});
         }},
        {"LIBRARY:ADDED_TOX", false, [](const Outcome& o) { ExpectNothing(o); }},
        {"LIBRARY:STATUS:true", true,
         [](const Outcome& o) {
             // The status is compared with its case: "true" is not "TRUE", so the flag is cleared
             // even though it started as true.
             EXPECT_FALSE(o.inLibrary);
             EXPECT_TRUE(o.debug.empty());
             EXPECT_TRUE(o.statements.empty());
         }},
        {"LIBRARY:STATUS:TRUE", false,
         [](const Outcome& o) {
             EXPECT_TRUE(o.inLibrary);
             EXPECT_TRUE(o.libraryPosts.empty());
         }},
        {"LIBRARY:DELETED", true,
         [](const Outcome& o) {
             // Inside a sentence the chosen word is written in lower case, while at the start of a
             // title it keeps its capital.
             EXPECT_EQ(o.statements, Texts{"Delete from library|The module has been successfully deleted."});
             // This reply shows its statement and leaves the flag and the grid as they were.
             EXPECT_TRUE(o.inLibrary);
             EXPECT_TRUE(o.gridAlive);
         }},
        {"LIBRARY:DOWNLOAD:{\"content\":[]}KfAwJf[ZGGC_QNFR]gen", false,
         [](const Outcome& o) {
             // Every open preview gets the full text after the prefix, including what follows the
             // JSON; the tables stay empty.
             EXPECT_EQ(o.previewContents,
                       (Texts{"{\"content\":[]}KfAwJf[ZGGC_QNFR]gen", "{\"content\":[]}KfAwJf[ZGGC_QNFR]gen"}));
             EXPECT_EQ(o.viewerContents, (Texts{"", ""}));
             EXPECT_TRUE(o.statements.empty());
         }},
        {"LIBRARY:CONTENTS:{\"courses\":[]}", false,
         [](const Outcome& o) {
             // Both tables receive the contents, whether or not they hold a grid, and the existing
             // grid is kept.
             EXPECT_EQ(o.viewerContents, (Texts{"{\"courses\":[]}", "{\"courses\":[]}"}));
             EXPECT_EQ(o.previewContents, (Texts{"", ""}));
             EXPECT_TRUE(o.gridAlive);
         }},
        {"LIBRARY:INCREMENTED", false, [](const Outcome& o) { ExpectNothing(o); }},
        {"LIBRARY:XYZ", true, [](const Outcome& o) { ExpectNothing(o, true); }},
        {"LIBRARY:ERROR too large", false,
         [](const Outcome& o) {
             // Text after ERROR is added in brackets behind the plain refusal.
             EXPECT_EQ(o.statements, Texts{"Module not published|The library did not accept this module. (too large)"});
             EXPECT_FALSE(o.inLibrary);
             EXPECT_TRUE(o.gridAlive);
             EXPECT_TRUE(o.libraryPosts.empty());
         }},
        {"LIBRARY:DENIED", true,
         [](const Outcome& o) {
             EXPECT_EQ(o.statements, Texts{"Module not published|The library did not accept this module."});
             EXPECT_TRUE(o.inLibrary);
             EXPECT_TRUE(o.gridAlive);
         }},
        {"LIBRARY:NOTFOUND", false,
         [](const Outcome& o) {
             EXPECT_EQ(o.statements, Texts{"Library|This module is no longer in the library."});
             // The list is requested again, but unlike after an update no grid is checked here.
             EXPECT_EQ(o.libraryPosts, Texts{kLibraryList});
         }},
        {"CALENDARS:{\"calendars\":[]}", false,
         [](const Outcome& o) {
             // Calendars arrive in the same raw_content that the library list uses, so any open
             // table takes them.
             EXPECT_EQ(o.viewerContents, (Texts{"{\"calendars\":[]}", "{\"calendars\":[]}"}));
             EXPECT_TRUE(o.statements.empty());
         }},
        {"CREATE_STUDENT:ALREADY_EXISTS", false,
         [](const Outcome& o) {
             EXPECT_EQ(o.statements,
                       Texts{"Create student account|An account with that email address already exists."});
             EXPECT_EQ(o.idText, "");
             EXPECT_TRUE(o.students.empty());
             EXPECT_FALSE(o.markerMade);
         }},
        {"CREATE_STUDENT:DONEt@q.org#kim|pw9", false,
         [](const Outcome& o) {
             EXPECT_EQ(o.students, Texts{"kim|t@q.org#kim|pw9"});
             EXPECT_TRUE(o.markerMade);
             EXPECT_EQ(o.statements,
                       Texts{"Create student account|An email has been sent with further instructions.\n\nEmail "
                             "Address: t@q.org\nPassword: pw9\n\nTo set up their account click on the gear icon "
                             "beside their name in the left panel and press View/Edit."});
             // Only the statement for a created account carries this id; the refusals leave it
             // empty.
             EXPECT_EQ(o.idText, "new_student_created");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        c.check(RunReply(c.reply, c.inLibrary));
    }
}

// Student names from the network become folders only when they are account
// names; the replies the service gives for a refusal are shown.
TEST(DialogReplies, AStudentReplyThatMakesNoAccountSaysSo) {
    // Four ways to fail: a name that would lead out of its folder, a name with no "|" and
    // password, a bare ERROR, and an unknown word. All must give the same plain statement and
    // leave no record and no marker.
    for (const char* reply : {"CREATE_STUDENT:DONE../x|pw", "CREATE_STUDENT:DONEt@q.org#kim", "CREATE_STUDENT:ERROR",
                              "CREATE_STUDENT:SOMETHING"}) {
        SCOPED_TRACE(reply);
        const Outcome o = RunReply(reply);
        EXPECT_EQ(o.statements, Texts{kNotCreated});
        EXPECT_TRUE(o.students.empty());
        EXPECT_FALSE(o.markerMade);
        EXPECT_EQ(o.idText, "");
    }
}

// A refusal with its reason shows the reason to the teacher, under the plain statement.
TEST(DialogReplies, AStudentRefusalShowsTheServicesReason) {
    // The spaces in front of a reason are dropped, so three spaces after ERROR read the same as
    // one. ERROR followed by nothing but a space counts as having no reason and adds no empty
    // lines.
    const struct {
        const char* reply;
        std::string text;
    } cases[] = {
        {"CREATE_STUDENT:ERROR Too many student accounts were created. Please try again in 15 minutes.",
         kNotCreated + "\n\nToo many student accounts were created. Please try again in 15 minutes."},
        {"CREATE_STUDENT:ERROR   Only a teacher's account can create student accounts.",
         kNotCreated + "\n\nOnly a teacher's account can create student accounts."},
        {"CREATE_STUDENT:ERROR ", kNotCreated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const Outcome o = RunReply(c.reply);
        EXPECT_EQ(o.statements, Texts{c.text});
        EXPECT_TRUE(o.students.empty());
        EXPECT_FALSE(o.markerMade);
    }
    // A runaway reason is cut, never in the middle of a character.
    const Outcome o = RunReply("CREATE_STUDENT:ERROR " + std::string(399, 'x') + "\u00e9" + std::string(50, 'y'));
    // Stops here if there is no statement, because the next line reads the first one.
    ASSERT_EQ(o.statements.size(), 1u);
    EXPECT_EQ(o.statements[0], kNotCreated + "\n\n" + std::string(399, 'x'));
}

TEST(DialogReplies, ContentWithNoTableOrPreviewOpenIsDropped) {
    for (const char* reply :
         {"LIBRARY:CONTENTS:{\"courses\":[]}", "LIBRARY:DOWNLOAD:xKfAwJf[ZGGC_QNFR]", "CALENDARS:{\"calendars\":[]}"}) {
        SCOPED_TRACE(reply);
        // The last argument leaves tables and previews uncreated, so the lists collected from them
        // must be empty; the content is dropped without a statement.
        const Outcome o = RunReply(reply, false, false);
        EXPECT_TRUE(o.viewerContents.empty());
        EXPECT_TRUE(o.previewContents.empty());
        EXPECT_TRUE(o.statements.empty());
    }
    // The list is asked for again all the same.
    EXPECT_EQ(RunReply("LIBRARY:UPDATED", false, false).libraryPosts, Texts{kLibraryList});
}

}  // namespace
