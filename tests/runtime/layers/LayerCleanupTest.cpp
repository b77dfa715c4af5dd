// What a layer owns: the one proxy its struct and method values share, and
// the deep copy of its effect description.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "tests/runtime/layers/TestMethod.h"

namespace {

// A number value is a script id and leaves m_pProxy null, while the first method value brings the
// proxy into being. The second method must reuse that same pointer, so the test keeps it from the
// begin script and compares it after the end script is set.
TEST(LayerCleanup, MethodsShareOneProxyAndScriptIdsMakeNone) {
    CLayer layer;
    RValue id{};
    id.kind = KIND_NUMBER;
    id.val = 3;
    layer.SetBeginScript(&id);
    layer.SetEndScript(&id);
    EXPECT_EQ(layer.m_pProxy, nullptr);
    // Locals are destroyed in reverse order, so begin and end go before layer. That is why both
    // setters get the number again at the end, while the methods are still alive.
    TestMethod begin, end;
    layer.SetBeginScript(&begin.value);
    Layer_GCProxy* proxy = layer.m_pProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_pLayer, &layer);
    layer.SetEndScript(&end.value);
    EXPECT_EQ(layer.m_pProxy, proxy);
    // The layer lets go of the values before the methods go.
    layer.SetBeginScript(&id);
    layer.SetEndScript(&id);
}

TEST(LayerCleanup, ACopiedEffectDescriptionOwnsItsTextsAndValues) {
    CLayerEffectInfo info;
    info.m_pType = ZVStrDup("fx_blur");
    info.m_paramCount = 2;
    info.m_pParams = new CLayerEffectInfo::Param[2];
    info.m_pParams[0].m_pName = ZVStrDup("g_Sprites");
    info.m_pParams[0].m_type = 4;
    info.m_pParams[0].m_count = 2;
    // This parameter holds an array of m_count text pointers, each text with its own allocation. A
    // copy therefore has to duplicate the array and both texts; copying the array alone would
    // leave to[k] equal to from[k].
    info.m_pParams[0].m_pValues = new char* [2] { ZVStrDup("spr_a"), ZVStrDup("spr_b") };
    info.m_pParams[1].m_pName = ZVStrDup("g_Amount");
    info.m_pParams[1].m_type = 1;
    info.m_pParams[1].m_count = 1;
    // One float kept as four raw bytes, so it goes in and out through memcpy instead of a cast
    // pointer.
    info.m_pParams[1].m_pValues = new uint8_t[4];
    const float amount = 0.5f;
    std::memcpy(info.m_pParams[1].m_pValues, &amount, 4);
    info.m_singleLayerOnly = false;

    CLayerEffectInfo copy(info);
    char** from = static_cast<char**>(info.m_pParams[0].m_pValues);
    char** to = static_cast<char**>(copy.m_pParams[0].m_pValues);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NE(to[k], from[k]);
        EXPECT_STREQ(to[k], from[k]);
    }
    from[0][0] = 'X';  // the original changes; the copy does not
    EXPECT_STREQ(to[0], "spr_a");
    EXPECT_NE(copy.m_pParams[1].m_pValues, info.m_pParams[1].m_pValues);
    float copied;
    std::memcpy(&copied, copy.m_pParams[1].m_pValues, 4);
    EXPECT_EQ(copied, 0.5f);
    EXPECT_STREQ(copy.m_pType, "fx_blur");
    EXPECT_NE(copy.m_pType, info.m_pType);
    EXPECT_FALSE(copy.m_singleLayerOnly);
}

}  // namespace
