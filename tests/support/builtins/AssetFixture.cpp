// Shared set-up of the general built-in tests.
#include "tests/support/builtins/AssetFixture.h"

#include "runtime/builtins/values/MethodFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"
#include "tests/support/core/TestObjectContainer.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/TimeLineChunk.h"
#include "tools/gamedata/WorldChunks.h"

namespace {

// Builds a small game in memory from lists of names, loads it through WorldTest, and adds time
// lines, scripts and placeholder built-ins. The object container is created after the base set-up
// and deleted before the base tear-down, so it lives entirely within the loaded world's lifetime.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

}  // namespace

void AssetTest::SetUp() {
    WorldTest::SetUp();
    g_pGCObjectContainer = new GCObjectContainer();
}

void AssetTest::TearDown() {
    // The script table and time lines go first, while the container and the world are still
    // present.
    m_scripts.reset();
    TimeLine_Quit();
    // The cached methods and the prototype were kept by the container.
    Method_Reset();
    DeleteTestObjectContainer();
    WorldTest::TearDown();
}

void AssetTest::LoadAssets(const std::vector<std::string>& objects, const std::vector<std::string>& rooms,
                           const std::vector<std::string>& timelines, const std::vector<TestScript>& scripts) {
    std::vector<gamedata::ObjectRecord> objectRecords;
    for (const std::string& n : objects) objectRecords.push_back(Obj(n));
    std::vector<gamedata::RoomRecord> roomRecords;
    for (const std::string& n : rooms) {
        gamedata::RoomRecord r;
        r.name = n;
        roomRecords.push_back(r);
    }
    std::vector<gamedata::TimeLineRecord> timelineRecords;
    for (const std::string& n : timelines) {
        gamedata::TimeLineRecord t;
        t.name = n;
        timelineRecords.push_back(t);
    }
    // The callback adds the time line chunk while the file is being written, so m_file already
    // holds it when it is looked up below.
    Load(objectRecords, roomRecords, 17,
         [&](gamedata::GameDataWriter& w) { gamedata::writeTimeLineChunk(w, timelineRecords); });
    const auto tmln = FindChunk(m_file, "TMLN");
    // Time lines are loaded here in a separate step, with the start of the file passed as the
    // base.
    TimeLine_Load(m_file.data() + tmln.first, tmln.second, m_file.data());
    m_scripts = std::make_unique<TestScriptTable>(scripts);
}

int AssetTest::Builtin(const char* name) {
    // Searching by name first makes repeated calls return the same id instead of adding
    // duplicates; entries with a null name are skipped before the comparison.
    for (int i = 0; i < the_numb; ++i)
        if (the_functions[i].f_name && std::string(the_functions[i].f_name) == name) return i;
    Function_Add(name, Nothing, 1, false);
    // A new entry goes at the end of the table, so its id is the count less one: with 5 entries
    // before, the new id is 5.
    return the_numb - 1;
}
