// Reading struct members for the effects and fonts: a present member read
// as text, integer, number or array, and an absent one giving the caller's
// default with `found` telling the difference.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/effects/Effects.h"
#include "tests/runtime/world/WorldFixture.h"

namespace {

// Checks the typed readers of struct members against one struct that SetUp fills with a number, a
// string and a one-element array. The tests read these members by name, ask for names that were
// not added, and compare both the returned value and the `found` flag. The defaults passed in
// differ from the stored values, so a read that wrongly fell back would show.
class MemberAccess : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_obj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        m_obj->m_flags |= ZVOBJ_EXTENSIBLE;
        RValue v{};
        v.kind = KIND_NUMBER;
        // The fraction separates the readers: the integer one must truncate to 7, where rounding
        // would give 8, and the float one must keep 7.75.
        v.val = 7.75;
        m_obj->Add("size", v, 0);
        RValue text{};
        ZVCreateString(&text, "Bold");
        m_obj->Add("style", text, 0);
        // Releases only the local value; the member added above must still read as "Bold" later.
        FREE_RValue(&text);
        RValue list{};
        list.kind = KIND_ARRAY;
        list.pRefArray = ARRAY_RefAlloc();
        list.pRefArray->m_owner = g_CurrentArrayOwner;
        RValue one{};
        one.kind = KIND_NUMBER;
        one.val = 1;
        SET_RValue(&list, &one, nullptr, 0);
        m_obj->Add("list", list, 0);
        FREE_RValue(&list);
    }
    ZVObjectBase* m_obj = nullptr;
};

TEST_F(MemberAccess, PresentMembersAreReadByType) {
    bool found = false;
    EXPECT_EQ(GetObjectInt(m_obj, "size", -1, &found), 7);
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(GetObjectFloat(m_obj, "size", -1, &found), 7.75f);
    EXPECT_TRUE(found);
    EXPECT_STREQ(GetObjectString(m_obj, "style", "Regular", &found), "Bold");
    EXPECT_TRUE(found);
    RefDynamicArrayOfRValue* a = GetObjectArray(m_obj, "list", &found);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_length, 1);
    EXPECT_TRUE(found);
}

TEST_F(MemberAccess, AbsentMembersGiveTheDefaultAndSaySo) {
    // Set to true before each read of an absent member, so that the false checked afterwards can
    // only come from the call.
    bool found = true;
    EXPECT_EQ(GetObjectInt(m_obj, "weight", 400, &found), 400);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_FLOAT_EQ(GetObjectFloat(m_obj, "weight", 1.5f, &found), 1.5f);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_STREQ(GetObjectString(m_obj, "family", "Sans", &found), "Sans");
    EXPECT_FALSE(found);
    found = true;
    // This form takes no default, so absence shows as a null pointer.
    EXPECT_EQ(GetObjectVar(m_obj, "family", &found), nullptr);
    EXPECT_FALSE(found);
    // No object at all reads as absent, without a crash.
    EXPECT_EQ(GetObjectInt(nullptr, "size", 3, &found), 3);
    EXPECT_FALSE(found);
}

// Null alone does not tell a missing member from one of another type; `found` does, being true for
// "size" and false for "nothing".
TEST_F(MemberAccess, AnArrayReadOfANonArrayMemberGivesNull) {
    bool found = false;
    EXPECT_EQ(GetObjectArray(m_obj, "size", &found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(GetObjectArray(m_obj, "nothing", &found), nullptr);
    EXPECT_FALSE(found);
}

TEST_F(MemberAccess, TheCopyingFormGivesACopyOrUndefined) {
    RValue out{};
    GetObjectVar(&out, m_obj, "style");
    ASSERT_EQ(KIND_OF(&out), KIND_STRING);
    EXPECT_STREQ(out.pRefString->m_thing, "Bold");
    // `out` still holds "Bold" here, and a missing member must overwrite it rather than leave the
    // old value.
    GetObjectVar(&out, m_obj, "missing");
    EXPECT_EQ(KIND_OF(&out), KIND_UNDEFINED);
    FREE_RValue(&out);
}

}  // namespace
