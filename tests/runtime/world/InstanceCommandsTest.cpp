// The instance commands: creation and its event order, destroy and change,
// the motion rules, and the room commands with their messages.
#include <functional>
#include <string>
#include <vector>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomCommands.h"
#include "tests/runtime/world/FakeSprites.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/core/ErrorOf.h"

namespace {

// Creation events of object 0 (A) record; A's Create can create more.
class Commands : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A and B share this list, so their records differ in instance and object but not in code.
        // Rock has no events and never adds a record.
        const std::vector<gamedata::ObjectEvent> events = {{EVENT_PRECREATE, 0, kCodeRecord},
                                                           {EVENT_CREATE, 0, kCodeRecord},
                                                           {EVENT_DESTROY, 0, kCodeRecord},
                                                           {EVENT_CLEANUP, 0, kCodeRecord},
                                                           {EVENT_COLLISION, 0, kCodeRecord}};
        gamedata::ObjectRecord rock = Obj("Rock");
        rock.solid = true;
        gamedata::ObjectRecord a = Obj("A", -1, events);
        a.sprite = sprites.Add(8, 8, 0, 0);  // a box, so that it enters the tree
        // The order fixes the object numbers used throughout the tests: A is 0, B is 1 and the
        // rock is 2.
        Load({a, Obj("B", -1, events), rock});
        Run_Room = new CRoom();
    }
    void TearDown() override {
        // Collision state is cleared first, before the base class takes the world down.
        CleanCollisions();
        WorldTest::TearDown();
    }
    // Event types recorded so far for the instance id.
    std::vector<int> EventsOf(int id) const {
        // Keeps the order in which the events ran and leaves out other instances, so nested events
        // do not disturb a comparison.
        std::vector<int> types;
        for (const RunRecord& r : g_runs)
            if (r.self == id) types.push_back(r.type);
        return types;
    }
    // A struct with one number member and a method bound to the struct.
    ZVObjectBase* MakeVars() {
        ZVObjectBase* vars = JS_NewStandardObject();
        vars->Add("hp", 7.0, 0);
        RValue method{};
        method.kind = KIND_UNDEFINED;
        CScriptRef* m = ZVSetScriptRef(&method);
        // The method starts out bound to the struct that holds it; this is the binding that
        // creation has to replace with the new instance.
        m->m_boundSelf.pObj = vars;
        m->m_boundSelf.flags = 0;
        m->m_boundSelf.kind = KIND_STRUCT;
        vars->Add("hit", method, 0);
        // Drops the local reference; the entry added to the struct is the one the tests go on to
        // read.
        FREE_RValue(&method);
        return vars;
    }
    static const ZVObjectBase* BoundSelf(ZVObjectBase* holder, const char* name) {
        RValue* v = holder->FindValue(name);
        // A method is stored as KIND_STRUCT, and only the object's own kind marks it as a script
        // reference. Anything else gives null, so a missing or wrong member shows up as a failed
        // comparison instead of a bad cast.
        if (!v || KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return nullptr;
        return static_cast<CScriptRef*>(v->pObj)->m_boundSelf.pObj;
    }
    FakeSprites sprites;
};

TEST_F(Commands, CreationOrderAndNestedCreation) {
    ZVObjectBase* vars = MakeVars();
    // State captured during an event, because the flag and the variables change between the
    // PreCreate and the Create of the same instance.
    struct Seen {
        int id, type;
        bool listed, inTable, inTree, created, hasVars;
    };
    std::vector<Seen> seen;
    // Counts the Create events of object 0, and only the first makes a B. The inner instance is
    // object 1, so its own Create does not match and the nesting stops there.
    int nested = 0;
    g_onRecord = [&](CInstance* self, CInstance*) {
        bool listed = false;
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) listed |= i == self;
        seen.push_back({self->i_id, Current_Event_Type, listed, CInstance::Find(self->i_id) == self,
                        CollisionTree_Contains(self), (self->m_InstFlags & INSTANCE_CREATED) != 0,
                        self->FindValue("hp") != nullptr});
        // The outer instance's Create makes one more of object B.
        if (Current_Event_Type == EVENT_CREATE && self->i_objectindex == 0 && nested++ == 0) Command_Create(1, 50, 50);
    };
    CInstance* outer = Command_Create_Depth(0, 10, 10, 0, nullptr, vars);
    ASSERT_NE(outer, nullptr);
    const int id = outer->i_id;
    // PreCreate and Create of A, then the same two of B. A's Create is pushed before the nested
    // creation starts, so B's entries follow it.
    ASSERT_EQ(seen.size(), 4u);
    // PreCreate: already listed, in the id table and the tree, no variables, no flag.
    EXPECT_EQ(seen[0].id, id);
    EXPECT_EQ(seen[0].type, EVENT_PRECREATE);
    EXPECT_TRUE(seen[0].listed);
    EXPECT_TRUE(seen[0].inTable);
    EXPECT_TRUE(seen[0].inTree);
    EXPECT_FALSE(seen[0].created);
    EXPECT_FALSE(seen[0].hasVars);
    // Create: the variables are in and the flag is set.
    EXPECT_EQ(seen[1].type, EVENT_CREATE);
    EXPECT_TRUE(seen[1].created && seen[1].hasVars);
    // The inner one: the next id, both its events inside the outer Create.
    EXPECT_EQ(seen[2].id, id + 1);
    EXPECT_EQ(seen[2].type, EVENT_PRECREATE);
    EXPECT_EQ(seen[3].id, id + 1);
    EXPECT_EQ(seen[3].type, EVENT_CREATE);
    EXPECT_EQ(outer->FindValue("hp")->val, 7.0);
}

TEST_F(Commands, InitialMethodsAreBoundToEachNewInstance) {
    ZVObjectBase* vars = MakeVars();
    // Both instances are made from the same struct. If the method were shared and not copied, the
    // second creation would rebind the first instance's method too.
    CInstance* first = Command_Create_Depth(0, 0, 0, 0, nullptr, vars);
    CInstance* second = Command_Create_Depth(0, 0, 0, 0, nullptr, vars);
    EXPECT_EQ(BoundSelf(first, "hit"), first);
    EXPECT_EQ(BoundSelf(second, "hit"), second);
    // The struct keeps its own method for the next creation.
    EXPECT_EQ(BoundSelf(vars, "hit"), vars);
}

TEST_F(Commands, AnInstancesCopyOfABuiltinsMethodStillTakesTheBuiltinsCount) {
    ZVObjectBase* vars = JS_NewStandardObject();
    RValue method{};
    method.kind = KIND_UNDEFINED;
    CScriptRef* m = ZVSetScriptRef(&method);
    m->m_boundSelf.pObj = vars;
    m->m_boundSelf.kind = KIND_STRUCT;
    // Takes two arguments and reads both without testing its count.
    static uint32_t secondKind = 0;
    m->m_pNativeFn = [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
        secondKind = KIND_OF(&args[1]);
        result.kind = KIND_NUMBER;
        result.val = argc;
    };
    // The declared count has to survive the copy to the instance, since the call relies on it to
    // supply arguments that were not passed.
    m->m_nativeArgc = 2;
    vars->Add("hit", method, 0);
    FREE_RValue(&method);
    CInstance* inst = Command_Create_Depth(0, 0, 0, 0, nullptr, vars);
    ASSERT_EQ(BoundSelf(inst, "hit"), inst);
    RValue passed[2] = {};
    passed[0].kind = KIND_NUMBER;
    passed[1].kind = KIND_NUMBER;  // not passed
    // Sits just past the single argument passed. If the array were handed on as it is, the
    // function would see this number in its second argument and not undefined.
    passed[1].val = 99;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    secondKind = 0;
    // Called with one argument although the function reads two; the missing one must arrive as
    // undefined.
    EXPECT_EQ(Call_RValue(inst, &result, inst->FindValue("hit"), 1, passed), 0);
    EXPECT_EQ(secondKind, uint32_t(KIND_UNDEFINED));
}

TEST_F(Commands, PendingRoomChangeSkipsCreationEvents) {
    CLayerManager::AddLayer(Run_Room, 100, false, "hud");
    ZVObjectBase* vars = MakeVars();
    New_Room = 2;
    CInstance* onLayer = Command_Create_Layer(0, 0, 0, "hud", nullptr, vars);
    ASSERT_NE(onLayer, nullptr);
    // Creating on a layer while a room change is pending skips the variables and the created flag
    // along with the events.
    EXPECT_EQ(onLayer->FindValue("hp"), nullptr);
    EXPECT_FALSE(onLayer->m_InstFlags & INSTANCE_CREATED);
    CInstance* atDepth = Command_Create_Depth(0, 0, 0, 5, nullptr, vars);
    ASSERT_NE(atDepth, nullptr);
    // Creating at a depth skips just the events: the variables are still copied and the flag is
    // still set.
    EXPECT_NE(atDepth->FindValue("hp"), nullptr);
    EXPECT_TRUE(atDepth->m_InstFlags & INSTANCE_CREATED);
    EXPECT_TRUE(g_runs.empty());
    New_Room = kRoomChangeNone;
}

TEST_F(Commands, CreationErrors) {
    // Only objects 0 to 2 are loaded, so 12 does not exist.
    EXPECT_EQ(ErrorOf([] { Command_Create(12, 0, 0); }), "Creating instance for non-existing object: 12");
    EXPECT_EQ(ErrorOf([] { Command_Create_Layer(0, 0, 0, "hud", nullptr, nullptr); }),
              "instance_create_layer :: specified layer \"hud\" does not exist");
    // The layer can be given by name or by number, and the message differs: a name is quoted, a
    // number is put in parentheses.
    EXPECT_EQ(ErrorOf([] { Command_Create_Layer(0, 0, 0, 4321, nullptr, nullptr); }),
              "instance_create_layer :: specified layer (4321) does not exist");
    g_fSuppressErrors = 1;
    // With errors suppressed the same call returns null, so callers have to check the result.
    EXPECT_EQ(Command_Create(12, 0, 0), nullptr);
    g_fSuppressErrors = 0;
    // Object 0 exists, so the missing room alone causes the null, and no error is raised. The room
    // is put back for the teardown.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Command_Create(0, 0, 0), nullptr);
    Run_Room = room;
}

TEST_F(Commands, DestroyRunsItsEventsOnce) {
    CInstance* inst = Command_Create(0, 0, 0);
    g_runs.clear();
    // Destroying the instance again from inside its own Destroy event must not start the event a
    // second time.
    g_onRecord = [](CInstance* self, CInstance*) {
        if (Current_Event_Type == EVENT_DESTROY) Command_Destroy(self);
    };
    const int marked = CInstance::ms_markedCount;
    Command_Destroy(inst);
    // With the nested call this makes three requests, yet there is one Destroy, one Clean Up and
    // one more marked instance.
    Command_Destroy(inst);
    EXPECT_EQ(EventsOf(inst->i_id), (std::vector<int>{EVENT_DESTROY, EVENT_CLEANUP}));
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_REMOVED);
    EXPECT_EQ(CInstance::ms_markedCount, marked + 1);
    // Destroyed before its Create started: no Clean Up.
    CInstance* early = Run_Room->AddInstance(0, 0, 0);
    g_runs.clear();
    Command_Destroy(early);
    EXPECT_EQ(EventsOf(early->i_id), (std::vector<int>{EVENT_DESTROY}));
}

TEST_F(Commands, Change) {
    CInstance* inst = Command_Create(0, 0, 0);
    g_runs.clear();
    // Changing into the object it already is does nothing, even with events requested.
    Command_Change(inst, 0, true);
    EXPECT_TRUE(g_runs.empty());
    Command_Change(inst, 1, true);
    // The old object's Destroy and Clean Up come first, then the new object's PreCreate and
    // Create, all under the same instance id.
    EXPECT_EQ(EventsOf(inst->i_id), (std::vector<int>{EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE, EVENT_CREATE}));
    EXPECT_EQ(inst->i_objectindex, 1);
    EXPECT_EQ(ErrorOf([&] { Command_Change(inst, 7, false); }), "Asking to change into non-existing object: 7");
    // A refused change leaves the instance as it was.
    EXPECT_EQ(inst->i_objectindex, 1);
}

// ---- motion rules -----------------------------------------------------------------

class MotionRules : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        // The origin is in the middle, so at position p the box covers p - 8 to p + 7 on both
        // axes.
        square = sprites.Add(16, 16, 8, 8);
        // FakeSprites::Add fills in the box but not the image size, so the size is set here.
        FakeSprites::s_shapes[square].width = 16;
        FakeSprites::s_shapes[square].height = 16;
        wide = sprites.Add(32, 8, 0, 0);
        FakeSprites::s_shapes[wide].width = 32;
        FakeSprites::s_shapes[wide].height = 8;
        floor = sprites.Add(200, 16, 100, 8);
        self = Run_Room->AddInstance(0, 0, 1);
        self->SetSpriteIndex(square);
    }
    CInstance* Rock(float x, float y, int sprite) {
        CInstance* r = Run_Room->AddInstance(x, y, 2);
        // The flag is set on the instance itself, and the sprite is chosen by the caller, so one
        // object serves as floor or wall.
        r->m_InstFlags |= INSTANCE_SOLID;
        r->SetSpriteIndex(sprite);
        return r;
    }
    int square = -1, wide = -1, floor = -1;
    CInstance* self = nullptr;
};

TEST_F(MotionRules, MoveTowardsSnapAndWrap) {
    // From (0, 0) the target is 50 away, so speed 10 splits into 10 * 30 / 50 = 6 and 10 * 40 / 50
    // = 8.
    Command_MoveTowards(self, 30, 40, 10);
    EXPECT_NEAR(self->i_hspeed, 6, 1e-5);
    EXPECT_NEAR(self->i_vspeed, 8, 1e-5);
    EXPECT_FLOAT_EQ(self->i_speed, 10);

    // Halves go to the even multiple: 15 / 10 = 1.5 gives 20, and 25 / 10 = 2.5 also gives 20, not
    // 30. A grid of zero or less leaves the coordinate alone.
    struct Snap {
        float x, grid, want;
    } snaps[] = {{15, 10, 20}, {25, 10, 20}, {14, 10, 10}, {15, 0, 15}, {15, -4, 15}};
    for (const Snap& s : snaps) {
        self->SetPosition(s.x, 3);
        Command_Snap(self, s.grid, 0);
        EXPECT_EQ(self->i_x, s.want) << s.x << " on " << s.grid;
        EXPECT_EQ(self->i_y, 3.0f);
    }

    self->SetSpriteIndex(wide);
    // MoveTowards left a vertical speed of 8; it is cleared so that only the horizontal motion
    // counts in the wrap.
    self->SetSpeed(0);
    self->SetHspeed(-2);
    self->SetPosition(-1, 10);
    Command_Wrap(self, true, true);
    // The shift is 672, which is 640 plus the sprite's width of 32: -1 + 672 = 671 here, and 640 -
    // 672 = -32 for the wrap to the right below.
    EXPECT_EQ(self->i_x, 671.0f);
    EXPECT_EQ(self->i_y, 10.0f);
    self->SetHspeed(2);
    self->SetPosition(640, 10);
    Command_Wrap(self, true, false);
    EXPECT_EQ(self->i_x, -32.0f);
}

TEST_F(MotionRules, MoveContactAndOutside) {
    self->SetPosition(100, 100);
    Command_MoveContact(self, false, 0, 3.4f);  // at most 3 one-pixel steps
    EXPECT_EQ(self->i_x, 103.0f);
    Command_MoveContact(self, false, 0, 0.4f);  // rounds to no step
    EXPECT_EQ(self->i_x, 103.0f);
    // Against a rock: it stops touching-free just short of it.
    Rock(100, 140, floor);  // box rows 132..147
    // Direction 270 is down. A maximum of 0 does not mean no movement: the instance travels 24
    // pixels, from 100 to 124.
    Command_MoveContact(self, false, 270, 0);
    EXPECT_EQ(self->i_y, 124.0f);  // its box ends at row 131, the rock's starts at 132
    EXPECT_TRUE(Command_IsFree(self, self->i_x, self->i_y));
    // Free here but blocked one pixel lower: together the two checks pin the contact to the exact
    // pixel.
    EXPECT_FALSE(Command_IsFree(self, self->i_x, self->i_y + 1));
    // Placed inside, it walks out upward.
    self->SetPosition(103, 135);
    Command_MoveOutside(self, false, 90, 0);
    EXPECT_TRUE(Command_IsFree(self, self->i_x, self->i_y));
    EXPECT_FALSE(Command_IsFree(self, self->i_x, self->i_y + 1));
}

TEST_F(MotionRules, BounceOffAFlatFloorReversesOnlyVspeed) {
    Rock(100, 120, floor);  // rows 112..127
    self->SetPosition(100, 100);
    // The previous position is made equal to the current one, so the instance counts as not having
    // moved yet.
    self->i_xprevious = 100;
    self->i_yprevious = 100;
    self->SetHspeed(2);
    // At y 100 the box ends at row 107; six further down it would end at 113, past the floor's
    // first row 112. Moving sideways by 2 stays free, so only the vertical speed turns.
    self->SetVspeed(6);
    Command_Bounce(self, false, false);
    EXPECT_EQ(self->i_hspeed, 2.0f);
    EXPECT_EQ(self->i_vspeed, -6.0f);
    EXPECT_EQ(ErrorOf([] { Command_Bounce(nullptr, false, false); }), "current self is not an instance");
}

TEST_F(MotionRules, PreciseBounceOffAWallTurnsRound) {
    const int post = sprites.Add(16, 40, 0, 20);
    Rock(108, 100, post);  // columns 108..123, rows 80..119: a wall to the right
    // The box ends at column 107, right beside the wall at 108. It is free where it stands, but a
    // step of 4 to the right would overlap.
    self->SetPosition(100, 100);
    self->SetDirection(0);
    self->SetSpeed(4);
    Command_Bounce(self, true, false);
    EXPECT_FLOAT_EQ(self->i_direction, 180);
    // Nothing in the way: the direction stays.
    self->SetPosition(300, 300);
    self->SetDirection(30);
    Command_Bounce(self, true, false);
    EXPECT_FLOAT_EQ(self->i_direction, 30);
}

// ---- room commands --------------------------------------------------------------

class RoomCommands : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Three rooms make 0 to 2 the valid numbers, so the tests use 2 as a good target and 9 as
        // a bad one.
        Load({Obj("A")}, {gamedata::RoomRecord{}, gamedata::RoomRecord{}, gamedata::RoomRecord{}});
        g_pOutputFunc = [](const char* text) { s_output += text; };
        s_output.clear();
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        New_Room = kRoomChangeNone;
        WorldTest::TearDown();
    }
    static inline std::string s_output;
};

TEST_F(RoomCommands, GotoRules) {
    New_Room = kRoomChangeEndGame;
    // A pending game end wins over the new request: the command prints a message, raises no error
    // and leaves New_Room alone.
    EXPECT_EQ(ErrorOf([] { Command_GotoRoom(1, 0); }), "");
    EXPECT_NE(s_output.find("Unable to change room when exiting the game\n"), std::string::npos);
    EXPECT_EQ(New_Room, kRoomChangeEndGame);

    New_Room = kRoomChangeNone;
    Command_GotoRoom(2, 0);
    EXPECT_EQ(New_Room, 2);
    EXPECT_EQ(ErrorOf([] { Command_GotoRoom(9, 0); }), "Unexisting room number: 9");
    g_fSuppressErrors = 1;
    New_Room = kRoomChangeNone;
    // With errors suppressed the bad number does not raise; it turns the request into ending the
    // game by error.
    Command_GotoRoom(9, 0);
    EXPECT_EQ(New_Room, kRoomChangeEndGameByError);
    // With no room order there is no next room.
    New_Room = kRoomChangeNone;
    Command_NextRoom(0);
    EXPECT_EQ(New_Room, kRoomChangeEndGameByError);
    g_fSuppressErrors = 0;
    // Errors are on again, so the missing previous room is reported as an error.
    EXPECT_EQ(ErrorOf([] { Command_PreviousRoom(0); }), "Moving to previous room before the first room.");
}

}  // namespace
