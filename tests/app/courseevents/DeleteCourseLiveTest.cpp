// Deleting the open course against the real web service (tovarin-server on
// 127.0.0.1, a port of its own): both of the course's files leave the
// account's folder there, the dashboard's course list loses the course's
// place in its four lists and keeps everything else, the local files leave
// the disk and the file index, the record goes and the saved view is
// entered. Outside the course room nothing happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/courseevents/LibraryScene.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace librarytest;
using apptest::Script;
using tovarin::testing::ServerProcess;

constexpr const char* kPassword = "secret1";  // the one SignInAnn signs in with
const std::string kFolder = std::string(kAccount) + "/";
const std::string kSyncAddress = std::string(kAccount) + "(" + kPassword + ")";
constexpr const char* kListFile = R"({"sync_time":[20260010000],"order":["a","b","c1","d"],)"
                                  R"("colors":[1,2,3,4],"bars":[5,6,7,8],"visible":[true,true,false,true]})";

std::string Upload(ServerProcess& server, const std::string& file) {
    return server.postFields("/php/sync.php?", {{"action", "upload"},
                                                {"url", kSyncAddress + "/" + file},
                                                {"text", "{\"sync_time\":[20260010000]}"},
                                                {"sync_id", "t1"},
                                                {"override", "true"}});
}

void LocalAccount(SaveArea& area) {
    area.Write(kFolder + "c1.course", "{}");
    area.Write(kFolder + "c1.ag", "patterns");
    area.Write(kFolder + "d.course", "{}");
    area.Write(kFolder + "ccs.info", kListFile);
    area.Write("list_of_files.txt", "list_of_files.txt\n" + kFolder + "c1.course\n" + kFolder + "c1.ag\n" + kFolder +
                                        "d.course\n" + kFolder + "ccs.info\n");
}

TEST(DeleteCourseLive, TheCourseLeavesTheServiceTheListTheDiskAndTheEditor) {
    ServerProcess server;
    ASSERT_EQ(
        server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", kAccount}, {"argument1", kPassword}}),
        "USER CREATED");
    for (const char* file : {"c1.course", "c1.ag", "d.course"})
        ASSERT_EQ(Upload(server, file), "UPLOADED:" + std::string(file));
    pickertest::LiveArea area(server);
    LocalAccount(area);

    std::vector<std::string> removals;
    std::string courseReply, generatorReply, key, list;
    bool aliveAfter = true;
    double roomBefore = -1, roomAfter = -1;
    int queued = -1;
    Harness_Run(R"({"http": "live", "m_height": 16, "tz": "UTC0"})", [&](const HarnessFrames& frames) {
        key = tovarin::core::ServiceAccessKey();
        const ZVRValue course = EnterCourseRoom(frames, Rows({}));
        Put(Controller(), "new_course", Bool(false));
        Put(Controller(), "view_room", Num(kRoomMonth));
        Put(Controller(), "upload_array", Array({}));
        PostRecorder posts;
        pickertest::ReplyRecorder replies;
        Script(ktl_Script_sc_delete_course);
        removals = posts.Bodies("/php/sync.php?");
        aliveAfter = Truthy(Call(g_Func_instance_exists, {course}));
        roomBefore = Number(BuiltinVariable("room"));
        queued = Length(Field(Controller(), "upload_array"));
        courseReply = replies.WaitFor(frames, "REMOVED:c1.course");
        generatorReply = replies.WaitFor(frames, "REMOVED:c1.ag");
        roomAfter = Number(BuiltinVariable("room"));
        // Read before the program's end, where the month's sidebar saves its own rows.
        list = area.Read(kFolder + "ccs.info");
    });
    const std::string address = kSyncAddress + "/";
    EXPECT_EQ(removals, (std::vector<std::string>{"action=remove&url=" + address + "c1.course&key=" + key,
                                                  "action=remove&url=" + address + "c1.ag&key=" + key}));
    EXPECT_EQ(courseReply, "REMOVED:c1.course");
    EXPECT_EQ(generatorReply, "REMOVED:c1.ag");
    // The program's end sends the view file it saves then; the course's
    // files are gone and the other course stays.
    const std::string held = server.postFields("/php/sync.php?", {{"action", "download"}, {"url", kSyncAddress}});
    EXPECT_EQ(held.rfind("DOWNLOAD:", 0), 0u) << held;
    EXPECT_NE(held.find("d.course,"), std::string::npos) << held;
    EXPECT_EQ(held.find("c1."), std::string::npos) << held;

    EXPECT_NE(list.find(R"("order":["a","b","d"])"), std::string::npos) << list;
    EXPECT_NE(list.find(R"("colors":[1.0,2.0,4.0])"), std::string::npos) << list;
    EXPECT_NE(list.find(R"("bars":[5.0,6.0,8.0])"), std::string::npos) << list;
    EXPECT_NE(list.find(R"("visible":[1.0,1.0,1.0])"), std::string::npos) << list;
    EXPECT_NE(list.find(R"("sync_time":[20260010000)"), std::string::npos) << "the stamp stays: " << list;
    EXPECT_EQ(queued, 0) << "the list is not queued for upload";

    EXPECT_FALSE(area.Has(kFolder + "c1.course"));
    EXPECT_FALSE(area.Has(kFolder + "c1.ag"));
    EXPECT_TRUE(area.Has(kFolder + "d.course"));
    const std::string index = area.Read("list_of_files.txt");
    EXPECT_EQ(index.find("c1."), std::string::npos) << index;
    EXPECT_NE(index.find(kFolder + "d.course"), std::string::npos) << index;

    EXPECT_FALSE(aliveAfter);
    EXPECT_EQ(roomBefore, kRoomCourseEditor) << "the room changes at the end of the frame";
    EXPECT_EQ(roomAfter, kRoomMonth);
}

TEST(DeleteCourse, OutsideTheCourseRoomNothingHappens) {
    SaveArea area;
    LocalAccount(area);
    std::vector<std::string> removals;
    std::string list;
    bool alive = false;
    double room = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignInAnn();
        const ZVRValue course = MakeOpenCourse(Rows({}), 46000, 46030);
        Put(Controller(), "view_room", Num(kRoomCourseEditor));
        Call(g_Func_room_goto, {Num(kRoomMonth)});
        frames(2);
        PostRecorder posts;
        Script(ktl_Script_sc_delete_course);
        frames(2);
        removals = posts.Bodies("/php/sync.php?");
        alive = Truthy(Call(g_Func_instance_exists, {course}));
        room = Number(BuiltinVariable("room"));
        // Read before the program's end, where the month's sidebar saves its own rows.
        list = area.Read(kFolder + "ccs.info");
    });
    EXPECT_TRUE(removals.empty());
    EXPECT_TRUE(alive);
    EXPECT_EQ(room, kRoomMonth);
    EXPECT_TRUE(area.Has(kFolder + "c1.course"));
    EXPECT_TRUE(area.Has(kFolder + "c1.ag"));
    EXPECT_EQ(list, kListFile);
}

}  // namespace
