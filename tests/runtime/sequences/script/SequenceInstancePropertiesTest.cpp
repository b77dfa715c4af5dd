// The properties scripts read and write on a sequence instance.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceInstanceProperties.h"
#include "runtime/world/Room.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {
namespace SequenceInstancePropertiesTestLocal {

using namespace builtincall;
using Accessor = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);

// Calls an accessor as the runtime does: the value (setters) and the index,
// the no-index marker unless `index` is given. Returns the result (freed by the caller).
RValue Access(Accessor fn, ZVObjectBase* obj, const RValue* value, int64_t index = int64_t(ARRAY_INDEX_NONE)) {
    // The cast limits the assignment to the RValue part of v. For a getter call v stays zeroed and
    // is left out of the argument list.
    ZVRValue v{};
    if (value) static_cast<RValue&>(v) = *value;
    ZVRValue i{};
    // Just the 64-bit payload is set; the kind keeps the zero it got from the initialiser.
    i.v64 = index;
    ZVRValue* setterArgs[] = {&v, &i};
    ZVRValue* getterArgs[] = {&i};
    ZVRValue result{};
    // The object under test travels as the self instance and the other instance is null. The
    // argument count must match the array chosen: 2 puts the value first and the index second, 1
    // passes the index alone.
    fn(reinterpret_cast<CInstance*>(obj), nullptr, result, value ? 2 : 1, value ? setterArgs : getterArgs);
    return result;
}

// The number is copied out before the result is freed, so nothing read here needs cleaning up. Use
// it for properties that give a number; a struct result has to go through Access.
double Read(Accessor getter, ZVObjectBase* obj) {
    RValue r = Access(getter, obj, nullptr);
    const double d = REAL_RValue(&r);
    FREE_RValue(&r);
    return d;
}

// Takes the value over: it is freed here after the call, so a test must not free what it passed
// in.
void Write(Accessor setter, ZVObjectBase* obj, RValue value) {
    RValue r = Access(setter, obj, &value);
    FREE_RValue(&r);
    FREE_RValue(&value);
}

// Gives each test a sequence of length 40 and an instance that plays it. The manager makes both,
// and FINALIZE_Sequence_Main clears up after them, so tests don't delete either.
class SequenceInstanceProperties : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        sequence = g_SequenceManager.GetNewSequence();
        sequence->m_length = 40;
        inst = g_SequenceManager.GetNewInstance();
        // The link is an id, not a pointer. Tests break it by storing 9999, an id no sequence has.
        inst->m_sequence = sequence->m_id;
    }
    // Run_Room is cleared first because a test may have pointed it at a CRoom local to its body,
    // which no longer exists once TearDown runs. The sequence data then goes while the base
    // fixture's runtime is still up.
    void TearDown() override {
        Run_Room = nullptr;
        FINALIZE_Sequence_Main();
        BuiltinCallTest::TearDown();
    }
    CSequence* sequence = nullptr;
    CSequenceInstance* inst = nullptr;
};

TEST_F(SequenceInstanceProperties, TheInstanceHasTheClassOfItsPrototype) {
    EXPECT_STREQ(inst->m_className, "SequenceInstance");
    ASSERT_NE(inst->m_pPrototype, nullptr);
    EXPECT_STREQ(inst->m_pPrototype->m_className, "SequenceInstancePrototype");
    // Every instance shares the one prototype the first made.
    EXPECT_EQ(g_SequenceManager.GetNewInstance()->m_pPrototype, inst->m_pPrototype);
}

// A write is clamped to the range from 0 to the sequence length and stored in both head fields.
// With length 40, 1e6 becomes 40, -3 becomes 0 and 12.5 stays as it is.
TEST_F(SequenceInstanceProperties, HeadPositionIsKeptWithinTheSequenceInBothHeadFields) {
    struct Case {
        double written;
        float stored;
    } cases[] = {{1e6, 40}, {-3, 0}, {0, 0}, {12.5, 12.5f}, {40, 40}};
    for (const Case& c : cases) {
        // 99 lies outside the valid range, so a setter that left this field alone would fail the
        // check below.
        inst->m_lastHeadPosition = 99;
        Write(SequenceInstance_prop_SetHeadPosition, inst, Num(c.written));
        EXPECT_FLOAT_EQ(inst->m_headPosition, c.stored) << c.written;
        EXPECT_FLOAT_EQ(inst->m_lastHeadPosition, c.stored) << c.written;
        EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetHeadPosition, inst), c.stored);
    }
    // Without a sequence only the lower limit holds.
    inst->m_sequence = 9999;
    Write(SequenceInstance_prop_SetHeadPosition, inst, Num(1e6));
    EXPECT_FLOAT_EQ(inst->m_headPosition, 1e6f);
}

// The direction keeps just the sign of what is written: 7 becomes 1 and -0.5 becomes -1. Speed
// takes negative values as they are, while a negative volume is raised to 0.
TEST_F(SequenceInstanceProperties, DirectionSpeedAndVolumeWrites) {
    inst->m_headDirection = -1;
    Write(SequenceInstance_prop_SetHeadDirection, inst, Num(0));
    EXPECT_FLOAT_EQ(inst->m_headDirection, -1);  // 0 keeps the direction
    Write(SequenceInstance_prop_SetHeadDirection, inst, Num(7));
    EXPECT_FLOAT_EQ(inst->m_headDirection, 1);
    Write(SequenceInstance_prop_SetHeadDirection, inst, Num(-0.5));
    EXPECT_FLOAT_EQ(inst->m_headDirection, -1);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetHeadDirection, inst), -1);

    Write(SequenceInstance_prop_SetSpeedScale, inst, Num(-2.5));  // unchecked
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetSpeedScale, inst), -2.5);

    Write(SequenceInstance_prop_SetVolume, inst, Num(0.25));
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetVolume, inst), 0.25);
    Write(SequenceInstance_prop_SetVolume, inst, Num(-1));
    EXPECT_FLOAT_EQ(inst->m_volume, 0);
}

// The two flags are independent: each is read while the other has the opposite value, so a getter
// that looked at the wrong field would fail.
TEST_F(SequenceInstanceProperties, PausedAndFinishedReadAsOneOrZero) {
    inst->m_paused = true;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetPaused, inst), 1);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetFinished, inst), 0);
    inst->m_finished = true;
    inst->m_paused = false;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetPaused, inst), 0);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetFinished, inst), 1);
}

// The setter takes a sequence struct or a numeric id and reports on the console instead of
// raising, so each step checks both the stored id and the printed text.
TEST_F(SequenceInstanceProperties, SequenceIsSetFromAStructOrAnIdAndRefusalsKeepTheOld) {
    CSequence* other = g_SequenceManager.GetNewSequence();
    ASSERT_NE(other->m_id, sequence->m_id);

    // Emptied before each checked write, since the comparison is with the whole console text.
    Console().clear();
    Write(SequenceInstance_prop_SetSequence, inst, Num(9999));
    EXPECT_EQ(inst->m_sequence, sequence->m_id);
    EXPECT_EQ(Console(), "sequence property - specified sequence does not exist\n");

    Console().clear();
    RValue face{};
    face.kind = KIND_STRUCT;
    // The struct a script holds is the manager's object for the sequence, looked up by id, and not
    // the CSequence itself.
    face.pObj = g_SequenceManager.GetSequenceObject(other->m_id);
    Write(SequenceInstance_prop_SetSequence, inst, face);
    EXPECT_EQ(inst->m_sequence, other->m_id);
    EXPECT_EQ(Console(), "setting sequence ID " + std::to_string(other->m_id) + "!!!\n");

    // A struct of another kind (the instance itself) is refused.
    Console().clear();
    RValue notASequence{};
    notASequence.kind = KIND_STRUCT;
    // inst is used again after Write has freed this value, so the test relies on FREE_RValue
    // leaving the object behind a struct value alive.
    notASequence.pObj = inst;
    Write(SequenceInstance_prop_SetSequence, inst, notASequence);
    EXPECT_EQ(inst->m_sequence, other->m_id);
    EXPECT_EQ(Console(), "sequence property - specified object is not a sequence\n");

    Write(SequenceInstance_prop_SetSequence, inst, Num(sequence->m_id));
    EXPECT_EQ(inst->m_sequence, sequence->m_id);

    // The read gives the sequence's struct, or the id as a number when no sequence has it.
    RValue read = Access(SequenceInstance_prop_GetSequence, inst, nullptr);
    // Asserted before pObj is looked at, because that member has a meaning here only if the result
    // is a struct.
    ASSERT_EQ(KIND_OF(&read), KIND_STRUCT);
    EXPECT_EQ(read.pObj, g_SequenceManager.GetSequenceObject(sequence->m_id));
    FREE_RValue(&read);
    inst->m_sequence = 9999;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetSequence, inst), 9999);
}

// The getter searches the room's layers for the sequence element whose m_instanceIndex is this
// instance's id, and caches the hit in m_elementID. The steps cover no room, no match, a match,
// and a cached match gone stale.
TEST_F(SequenceInstanceProperties, ElementIDFindsTheElementThatShowsTheInstance) {
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetElementID, inst), -1);  // no room

    CRoom room;
    Run_Room = &room;
    CLayer* first = CLayerManager::AddLayer(&room, 0, false, "a");
    CLayer* second = CLayerManager::AddLayer(&room, 10, false, "b");
    auto* showsOther = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, first, showsOther, false);
    // An id that differs from the instance's own, so the room holds an element but no match; the
    // read stays -1 and nothing is cached.
    showsOther->m_instanceIndex = inst->m_id + 1000;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetElementID, inst), -1);
    EXPECT_EQ(inst->m_elementID, -1);

    auto* shows = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(&room, second, shows, false);
    // The match sits on the second layer, so the search has to go on past the first layer and its
    // non-matching element.
    shows->m_instanceIndex = inst->m_id;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetElementID, inst), shows->m_id);
    EXPECT_EQ(inst->m_elementID, shows->m_id);

    // The cached element now shows another instance: the room is searched again.
    shows->m_instanceIndex = inst->m_id + 1000;
    showsOther->m_instanceIndex = inst->m_id;
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetElementID, inst), showsOther->m_id);
    EXPECT_EQ(inst->m_elementID, showsOther->m_id);
}

// Any index but the no-index marker is refused, even 0, which would be valid for a one-element
// array. Getters and setters raise the same message.
TEST_F(SequenceInstanceProperties, AnIndexOnAScalarPropertyRaisesAndChangesNothing) {
    const Accessor getters[] = {SequenceInstance_prop_GetHeadPosition, SequenceInstance_prop_GetElementID,
                                SequenceInstance_prop_GetEvent_Data};
    for (Accessor getter : getters) {
        // Starts empty for each getter, so one that fails to raise is caught by the comparison
        // after the try block.
        std::string error;
        try {
            RValue r = Access(getter, inst, nullptr, 0);
            FREE_RValue(&r);
        } catch (const ZVKTLException& e) {
            error = e.message();
        }
        EXPECT_EQ(error, "trying to index a property which is not an array");
    }
    std::string error;
    // 5 differs from the starting head position of 0 and lies within the sequence, so a write that
    // slipped through would show in the last check.
    const RValue value = Num(5);
    try {
        RValue r = Access(SequenceInstance_prop_SetHeadPosition, inst, &value, 2);
        FREE_RValue(&r);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "trying to index a property which is not an array");
    EXPECT_FLOAT_EQ(inst->m_headPosition, 0);
}

// The async load value is read through a registered pointer to an int, and a null pointer reads as
// -1.
TEST_F(SequenceInstanceProperties, AsyncLoadAndEventDataReadTheRunnersSlots) {
    int asyncLoad = 17;
    SequenceInstance_SetAsyncLoadSlot(&asyncLoad);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetAsync_Load, inst), 17);
    // Unregisters the slot before asyncLoad goes out of scope; otherwise the accessor would keep
    // the address of a dead local.
    SequenceInstance_SetAsyncLoadSlot(nullptr);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetAsync_Load, inst), -1);
    EXPECT_DOUBLE_EQ(Read(SequenceInstance_prop_GetEvent_Data, inst), -1);  // no message delivered
}

}  // namespace SequenceInstancePropertiesTestLocal
}  // namespace
