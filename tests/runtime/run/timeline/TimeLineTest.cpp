// Time lines: the chunk loaded through its writer, the stepping rule for
// positive, zero and negative speeds with looping, and moment code that
// moves the position or deletes moments and time lines while they run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/support/DataFileChunk.h"
#include "tests/support/GameStateReset.h"
#include "tests/support/core/EventEntry.h"
#include "tests/support/core/ScriptTableFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/TimeLineChunk.h"

namespace {

// Each value is the row number of its function in g_code, and a moment in the data file carries
// that number as its code. Add a new kind in both places at the same position and keep kCodeCount
// last, since it sizes the table.
enum Code : int32_t {
    kRecord,
    kMoveTo100,
    kDeleteOwnMoment,
    kDeleteTimeLine,
    kRequestRoom,
    kSelfOther,
    kThrow,
    kCodeCount
};

std::vector<int> g_ran;  // the steps of the moments that ran

// While a moment runs, Current_Event_Number holds its step rather than its index in the time line,
// so a moment at index 0 with step 4 is logged as 4.
void Log() { g_ran.push_back(Current_Event_Number); }
void Record(CInstance*, CInstance*) { Log(); }
void MoveTo100(CInstance* self, CInstance*) {
    Log();
    self->GetPathData()->timeline_position = 100;
}
// Current_Object holds the index of the running time line. DeleteMoment takes a step, so the
// current event number can be passed straight to it.
void DeleteOwnMoment(CInstance*, CInstance*) {
    Log();
    TimeLine_Data(Current_Object)->DeleteMoment(Current_Event_Number);
}
void DeleteTimeLine(CInstance*, CInstance*) {
    Log();
    TimeLine_Delete(Current_Object);
}

// Only the pending request matters to these tests; no room 3 is set up.
void RequestRoom(CInstance*, CInstance*) {
    Log();
    New_Room = 3;
}
CInstance* g_self = nullptr;
CInstance* g_other = nullptr;
void SelfOther(CInstance* self, CInstance* other) {
    Log();
    g_self = self;
    g_other = other;
}
// Logs before throwing, so a test can tell a moment that ran and failed from one that was not
// reached.
void Throw(CInstance*, CInstance*) {
    Log();
    throw std::runtime_error("moment failed");
}

CompiledCodeEntry g_code[kCodeCount] = {
    {"ktl_Timeline_test_Record_0", EventEntry<Record>, nullptr},
    {"ktl_Timeline_test_MoveTo100_0", EventEntry<MoveTo100>, nullptr},
    {"ktl_Timeline_test_DeleteOwnMoment_0", EventEntry<DeleteOwnMoment>, nullptr},
    {"ktl_Timeline_test_DeleteTimeLine_0", EventEntry<DeleteTimeLine>, nullptr},
    {"ktl_Timeline_test_RequestRoom_0", EventEntry<RequestRoom>, nullptr},
    {"ktl_Timeline_test_SelfOther_0", EventEntry<SelfOther>, nullptr},
    {"ktl_Timeline_test_Throw_0", EventEntry<Throw>, nullptr},
};
SLLVMVars g_vars{};

}  // namespace

namespace {

// Each test gets one instance that is already flagged as running. The usual order is Load, then
// Follow to place the instance on a time line, then Frames to step it and compare what ran.
class TimeLines : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        g_fNoErrorWindow = true;
        UseCompiledCode(g_vars, g_code);
        g_ran.clear();
        TimeLine_Init();
        self = new CInstance(100001, -1);
        // Follow does not set this flag, so a test that makes a further instance to step has to
        // set it itself.
        self->m_InstFlags |= INSTANCE_TIMELINE_RUNNING;
    }
    void TearDown() override {
        // A room change left pending would keep the moments of the next test from running.
        New_Room = -1;
        TimeLine_Quit();
        // Both pointers point into the file member, which goes away with the fixture, so they are
        // cleared here.
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        FINALIZE_Instance_Class();
        Code_ResetEntries();
        g_pLLVMVars = nullptr;
        g_fZVC = false;
        Code_Variable_Reset();
        g_fNoErrorWindow = false;
    }
    // Writes a data file with these time lines and loads its chunk.
    void Load(const std::vector<gamedata::TimeLineRecord>& timelines) {
        gamedata::GameDataWriter w;
        gamedata::WriteGen8(w, gamedata::Gen8Header{});
        gamedata::writeTimeLineChunk(w, timelines);
        w.stringChunk();
        // The bytes are kept in a member and not a local because the global base and end addresses
        // go on pointing into them after Load returns.
        file = w.finish();
        g_pWADBaseAddress = file.data();
        g_pWADEndAddress = file.data() + file.size();
        const auto chunk = FindChunk(file, "TMLN");
        // An offset of 0 means the chunk was not found, and then nothing is loaded.
        if (chunk.first != 0) TimeLine_Load(file.data() + chunk.first, chunk.second, file.data());
    }
    static gamedata::TimeLineRecord Line(std::vector<int> steps, int32_t code = kRecord) {
        gamedata::TimeLineRecord r;
        r.name = "tl";
        for (int s : steps) r.moments.push_back({s, code});
        return r;
    }
    // The previous position starts equal to the position, so no stretch counts as already passed.
    // The loop flag is only ever set here: passing false after an earlier call with true leaves
    // the instance looping.
    void Follow(int index, float position, float speed, bool loop = false) {
        SPathAndTimeline* d = self->GetPathData();
        d->timeline_index = index;
        d->timeline_position = position;
        d->timeline_prevposition = position;
        d->timeline_speed = speed;
        if (loop) self->m_InstFlags |= INSTANCE_TIMELINE_LOOP;
    }
    // Runs frames and returns, per frame, the steps that ran.
    std::vector<std::vector<int>> Frames(int n) {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < n; ++i) {
            g_ran.clear();
            TimeLine_StepInstance(self);
            out.push_back(g_ran);
        }
        return out;
    }
    // Reads i_pathdata directly, so call it only after Follow has gone through GetPathData.
    float Position() const { return self->i_pathdata->timeline_position; }
    CInstance* self = nullptr;
    std::vector<uint8_t> file;
};

using Steps = std::vector<std::vector<int>>;

// An absent record still takes up its index, which is why "intro" is found at 2 and the list skips
// from 0 to 2. Adding does not reuse the hole at 1, and the generated name carries the new index.
TEST_F(TimeLines, TheChunkLoadsNamesEmptySlotsAndMomentsInOrder) {
    gamedata::TimeLineRecord empty;
    empty.present = false;
    auto second = Line({0, 4, 9});
    second.name = "intro";
    Load({Line({1}), empty, second});
    EXPECT_EQ(TimeLine_Number(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("intro"), 2);
    std::vector<int> list;
    TimeLine_List(list);
    EXPECT_EQ(list, (std::vector<int>{0, 2}));
    ASSERT_EQ(TimeLine_Data(2)->GetCount(), 3);
    EXPECT_EQ(TimeLine_Data(2)->GetStep(2), 9);
    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(TimeLine_Add(), 3);  // appends after the slots
    EXPECT_STREQ(TimeLine_Name(3), "__newtimeline3");
}

TEST_F(TimeLines, SpeedOneFromZeroRunsStepKInFrameKPlusOne) {
    Load({Line({0, 1, 2, 4})});
    Follow(0, 0, 1);
    // A frame covers the position it starts from but not the one it reaches. The fourth goes from
    // 3 to 4 and runs nothing; step 4 runs in the fifth, which starts there.
    EXPECT_EQ(Frames(5), (Steps{{0}, {1}, {2}, {}, {4}}));
    EXPECT_EQ(Position(), 5);
}

TEST_F(TimeLines, HalfSpeedRunsEachMomentOnceAsThePositionPassesIt) {
    Load({Line({0, 1, 2})});
    Follow(0, 0, 0.5f);
    // Step 1 is reached at the end of the second frame (0.5 to 1) and runs in the third (1 to
    // 1.5).
    EXPECT_EQ(Frames(6), (Steps{{0}, {}, {1}, {}, {2}, {}}));
}

// The moments a frame passes and the position it leaves must agree to the
// last bit: a step just above the stored float sum would otherwise run in
// this frame and again in the next.
TEST_F(TimeLines, FractionalSpeedsRunEveryMomentOnceInEitherDirection) {
    Load({Line({0, 1, 2, 3})});
    Follow(0, 0, 1.0f / 3);
    EXPECT_EQ(Frames(12), (Steps{{0}, {}, {}, {1}, {}, {}, {2}, {}, {}, {3}, {}, {}}));

    // Positions from which the next position rounds onto the moment's step
    // while the exact sum lies just past it.
    struct Case {
        float position, speed;
        int step;
    };
    // In the first case the exact sum is about 1831.00002, but floats near 1831 lie about 0.00012
    // apart, so the stored position is 1831. The first frame must therefore treat step 1831 as not
    // yet passed, and the second, starting on it, runs it. The negative speeds mirror this from
    // above.
    const Case cases[] = {
        {1830.90002f, 0.1f, 1831},      {4203.7002f, 0.3f, 4204},    {1203.30005f, 0.7f, 1204},
        {65495.332f, -1.0f / 3, 65495}, {32733.0996f, -0.1f, 32733}, {99981.2969f, -0.3f, 99981},
        {65472.6992f, -0.7f, 65472},
    };
    for (const Case& c : cases) {
        Load({Line({c.step})});
        Follow(0, c.position, c.speed);
        EXPECT_EQ(Frames(3), (Steps{{}, {c.step}, {}})) << "from " << c.position << " at " << c.speed;
        TimeLine_Quit();
    }
}

TEST_F(TimeLines, NegativeSpeedRunsDownwardsIncludingTheStart) {
    Load({Line({0, 5, 10})});
    Follow(0, 10, -1);
    const Steps frames = Frames(11);
    EXPECT_EQ(frames[0], (std::vector<int>{10}));
    EXPECT_EQ(frames[5], (std::vector<int>{5}));   // position 5 to 4
    EXPECT_EQ(frames[10], (std::vector<int>{0}));  // position 0 to -1
    int total = 0;
    for (const auto& f : frames) total += int(f.size());
    // The three frames checked above account for all the runs, so a total of 3 rules out repeats
    // in the other eight.
    EXPECT_EQ(total, 3);
}

// A speed that is not a number is neither ahead, back nor still: nothing runs.
TEST_F(TimeLines, ANaNSpeedRunsNoMoment) {
    Load({Line({0, 1, 2, 3})});
    // Not looping has to come first, because Follow does not clear the loop flag.
    for (bool loop : {false, true}) {
        Follow(0, 2, std::nanf(""), loop);
        EXPECT_EQ(Frames(2), (Steps{{}, {}})) << "looping " << loop;
    }
}

TEST_F(TimeLines, ZeroSpeedRepeatsThePassedMomentsOnceThenWaits) {
    Load({Line({0, 1, 2})});
    Follow(0, 0, 1);
    Frames(1);
    // The first frame went from 0 to 1. Standing still runs that stretch again, so step 0 repeats,
    // while step 1, where the position rests, does not run. The next frame has no stretch left.
    self->i_pathdata->timeline_speed = 0;
    EXPECT_EQ(Frames(2), (Steps{{0}, {}}));
}

TEST_F(TimeLines, LoopingWrapsInTheFrameThatRanTheLastMoment) {
    Load({Line({0, 10, 20})});
    Follow(0, 20, 1, true);
    EXPECT_EQ(Frames(1), (Steps{{20}}));
    // Going past the last step puts the position at exactly 0; the overshoot from 20 to 21 is not
    // carried over. Step 0 then waits for the next frame.
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(Frames(1), (Steps{{0}}));
    // Backwards, below 0 goes to the last moment's step.
    Follow(0, 0, -1, true);
    Frames(1);
    EXPECT_EQ(Position(), 20);
}

TEST_F(TimeLines, AMomentThatMovesThePositionKeepsIt) {
    Load({Line({3}, kMoveTo100)});
    Follow(0, 3, 1);
    Frames(1);
    // Without the moment the frame would end at 4. The position written by the moment must survive
    // as it is, neither overwritten with 4 nor advanced to 101. The previous position is still
    // where the frame started.
    EXPECT_EQ(Position(), 100);
    EXPECT_EQ(self->i_pathdata->timeline_prevposition, 3);
}

TEST_F(TimeLines, MomentsThatDeleteThemselvesOrTheirTimeLineStopCleanly) {
    auto line = Line({0, 1, 2}, kDeleteOwnMoment);
    Load({line});
    Follow(0, 0, 5);  // one frame passes all three
    // Deleting step 0 moves step 1 down to index 0 while the frame is still running, so a walk
    // that simply went on to index 1 would skip it.
    EXPECT_EQ(Frames(1), (Steps{{0, 1, 2}}));
    EXPECT_EQ(TimeLine_Data(0)->GetCount(), 0);
    EXPECT_EQ(Frames(1), (Steps{{}}));  // an empty time line is skipped

    Load({Line({0, 1, 2}, kDeleteTimeLine)});
    Follow(0, 0, 5);
    EXPECT_EQ(Frames(1), (Steps{{0}}));  // the rest went with the time line
    EXPECT_FALSE(TimeLine_Exists(0));
}

// Moments are added as 5, 1, 3 and read back as 1, 3, 5. GetStep and GetEvent take an index and
// the two Find calls return one, with -1 for none, while MakeMomentScript and DeleteMoment take a
// step.
TEST_F(TimeLines, MomentsAreKeptInStepOrder) {
    CTimeLine* tl = TimeLine_Data(TimeLine_Add());
    tl->AddMoment(5);
    tl->AddMomentScript(1, 7);
    tl->AddMoment(3);
    tl->AddMoment(3);  // exists: nothing
    ASSERT_EQ(tl->GetCount(), 3);
    EXPECT_EQ(tl->GetStep(0), 1);
    // A script moment stores its script number shifted left by one with the lowest bit set, so 7
    // is stored as 15.
    EXPECT_EQ(tl->GetEvent(0), (intptr_t(7) << 1) | 1);
    EXPECT_EQ(tl->FindLarger(3.5), 2);
    EXPECT_EQ(tl->FindSmaller(0.5), -1);
    tl->MakeMomentScript(5, 9);
    EXPECT_EQ(tl->GetEvent(2), (intptr_t(9) << 1) | 1);
    tl->DeleteMoment(4);  // no such step
    tl->DeleteMoment(3);
    EXPECT_EQ(tl->GetCount(), 2);
}

// Unlike Line, gives each moment its own code.
gamedata::TimeLineRecord Mixed(std::vector<std::pair<int, int32_t>> moments) {
    gamedata::TimeLineRecord r;
    r.name = "mixed";
    for (auto [step, code] : moments) r.moments.push_back({step, code});
    return r;
}

TEST_F(TimeLines, NoMomentRunsWhileARoomChangeIsPending) {
    Load({Line({0, 1})});
    New_Room = 2;
    Perform_Event_TimeLine(self, self, 0, 0);
    Follow(0, 0, 5);
    // Going from 0 to 5 would pass both moments, so it is the pending room that keeps the frame
    // empty.
    EXPECT_EQ(Frames(1), (Steps{{}}));
    EXPECT_EQ(g_ran, std::vector<int>{});
}

TEST_F(TimeLines, AMomentThatRequestsARoomChangeStopsTheLaterOnes) {
    Load({Mixed({{0, kRecord}, {1, kRequestRoom}, {2, kRecord}})});
    CInstance* second = new CInstance(100002, -1);
    second->m_InstFlags |= INSTANCE_TIMELINE_RUNNING;
    Follow(0, 0, 5);
    SPathAndTimeline* d = second->GetPathData();
    d->timeline_index = 0;
    d->timeline_speed = 5;
    // Frames steps only self and clears the log each time, so the two instances are stepped by
    // hand to collect both in one log.
    g_ran.clear();
    TimeLine_StepInstance(self);
    TimeLine_StepInstance(second);  // the next instance of the same frame
    // Step 2 lies in the same stretch but comes after the request. The second instance would have
    // logged 0 again had it run anything.
    EXPECT_EQ(g_ran, (std::vector<int>{0, 1}));
}

TEST_F(TimeLines, SelfAndOtherReachTheMomentAsGiven) {
    Load({Mixed({{4, kSelfOther}})});
    CInstance* other = new CInstance(100003, -1);
    g_self = g_other = nullptr;
    // The last two arguments are the time line's index and the moment's index. Index 0 is the
    // moment at step 4, which is what gets logged.
    Perform_Event_TimeLine(self, other, 0, 0);
    EXPECT_EQ(g_self, self);
    EXPECT_EQ(g_other, other);
    EXPECT_EQ(g_ran, std::vector<int>{4});
    Perform_Event_TimeLine(self, other, 0, 1);  // no moment at that position
    Perform_Event_TimeLine(self, other, 7, 0);  // no time line
    EXPECT_EQ(g_ran, std::vector<int>{4});
}

std::vector<int> g_scripts;  // the ids of the scripts moments ran
ZVRValue& LowScript(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    g_scripts.push_back(100000);
    return result;
}
ZVRValue& HighScript(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    g_scripts.push_back(199999);
    return result;
}

TEST_F(TimeLines, ScriptMomentsNameScriptsByIdOrIndex) {
    // Large enough for the highest index, 99999, to have an entry, so both ends of the index range
    // are covered.
    std::vector<TestScript> scripts(100000);
    scripts[0] = {"ktl_Script_low", 0, LowScript};
    scripts[99999] = {"ktl_Script_high", 1, HighScript};
    TestScriptTable table(scripts);
    CTimeLine* tl = TimeLine_Data(TimeLine_Add());
    // Numbers below 100000 are indices and stand for the id 100000 higher; from 100000 on they are
    // ids already. 99999 and 100000 sit on either side of that border and reach the last and the
    // first entry of the table.
    tl->AddMomentScript(1, 99999);   // an index: script 199,999
    tl->AddMomentScript(2, 100000);  // an id: script 100,000
    // SetUp clears g_ran but not this list.
    g_scripts.clear();
    Perform_Event_TimeLine(self, self, 0, 0);
    Perform_Event_TimeLine(self, self, 0, 1);
    EXPECT_EQ(g_scripts, (std::vector<int>{199999, 100000}));
}

TEST_F(TimeLines, AThrowingMomentRestoresTheEventGlobalsAndPassesTheException) {
    Load({Mixed({{6, kThrow}})});
    // The values differ from what the moment runs with: its event number is 6, as the log shows,
    // and 2 must be back afterwards. The restoring therefore has to happen on the exception's way
    // out too, not just after a normal return.
    Current_Object = 11;
    Current_Event_Type = 3;
    Current_Event_Number = 2;
    EXPECT_THROW(Perform_Event_TimeLine(self, self, 0, 0), std::runtime_error);
    EXPECT_EQ(g_ran, std::vector<int>{6});
    EXPECT_EQ(Current_Object, 11);
    EXPECT_EQ(Current_Event_Type, 3);
    EXPECT_EQ(Current_Event_Number, 2);
}

}  // namespace
