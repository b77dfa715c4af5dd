// The script table: lookups by name, id and slot, and calls by id.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/RValue.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/Script.h"
#include "tests/runtime/run/events/EventsFixture.h"

namespace {

// A script chunk (offsets from the start of `file`) with these names; an empty
// name makes an empty slot.
struct ScriptChunk {
    std::vector<uint8_t> file;
    uint32_t chunk = 0, size = 0;
    explicit ScriptChunk(const std::vector<std::string>& names) {
        auto word = [this](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
        const size_t n = names.size();
        size = uint32_t(4 + 4 * n);
        file.assign(8 + size + 8 * n, 0);
        chunk = 8;
        word(chunk, uint32_t(n));
        size_t record = chunk + size;
        for (size_t i = 0; i < n; ++i) {
            if (names[i].empty()) continue;
            word(chunk + 4 + 4 * i, uint32_t(record));
            const size_t nameAt = file.size();
            file.insert(file.end(), names[i].begin(), names[i].end());
            file.push_back(0);
            word(record, uint32_t(nameAt));
            word(record + 4, uint32_t(i));
            record += 8;
        }
    }
};

class ScriptTable : public EventsTest {
protected:
    void TearDown() override {
        Script_Free();
        EventsTest::TearDown();
    }
};

TEST_F(ScriptTable, FindsScriptsByBareAndPrefixedNames) {
    ScriptChunk c({"ktl_Script_other", "", "ktl_Script_sc_a", "sc_b", "sc_b"});
    ASSERT_TRUE(Script_Load(c.file.data() + c.chunk, c.size, c.file.data()));
    EXPECT_EQ(Script_Number(), 5);
    EXPECT_EQ(Script_Find_Id("sc_a"), 100002);
    EXPECT_EQ(Script_Find_Id("ktl_Script_sc_a"), 100002);
    EXPECT_EQ(Script_Find_Id("sc_b"), 100004);  // the later of two slots
    EXPECT_EQ(Script_Find("sc_b"), 4);
    EXPECT_EQ(Script_Find_Id("missing"), -1);
    EXPECT_EQ(Script_Find_Id("Missing Func"), -1);  // an empty slot's name is not a script

    EXPECT_TRUE(Script_Exists(2));
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_STREQ(Script_Id_Name(100002), "sc_a");
    EXPECT_STREQ(Script_Id_Name(0), "other");
    EXPECT_STREQ(Script_Name(2), "ktl_Script_sc_a");
    EXPECT_STREQ(Script_Name(1), "<undefined>");
    EXPECT_STREQ(Script_Name(100002), "<undefined>");  // slot indices only
    std::vector<int> ids;
    Script_List(ids);
    EXPECT_EQ(ids, (std::vector<int>{100000, 100001, 100002, 100003, 100004}));
}

TEST_F(ScriptTable, PerformRunsBoundScriptsAndRefusesEmptySlots) {
    ScriptChunk c({"ktl_Script_first", ""});
    ASSERT_TRUE(Script_Load(c.file.data() + c.chunk, c.size, c.file.data()));
    ASSERT_TRUE(Script_Prepare());  // slot 0 binds to code entry 0, the recorder
    ASSERT_NE(Script_Data(0)->m_pCompiledEntry, nullptr);
    EXPECT_EQ(Script_FindCallZVC(reinterpret_cast<const void*>(Script_Data(0)->m_pCompiledEntry->function)),
              Script_Data(0));
    EXPECT_EQ(Script_FindCallZVC(nullptr), nullptr);
    EXPECT_EQ(Script_FindCallZVC(nullptr), nullptr);  // the cached miss

    RValue result{};
    result.kind = KIND_UNDEFINED;
    g_eventRuns.clear();
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(g_eventRuns.size(), 1u);
    EXPECT_FALSE(Script_Perform(100001, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(100009, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(-3, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(g_eventRuns.size(), 1u);
    FREE_RValue(&result);
}

// The binding makes the prototype every function value shares: a method
// class with its "toString", kept alive by the runtime.
TEST_F(ScriptTable, PreparingTheScriptsMakesTheFunctionPrototype) {
    ScriptChunk c({"ktl_Script_first"});
    ASSERT_TRUE(Script_Load(c.file.data() + c.chunk, c.size, c.file.data()));
    JS_Standard_Builtin_Function_Prototype = nullptr;
    ASSERT_TRUE(Script_Prepare());
    ZVObjectBase* proto = JS_Standard_Builtin_Function_Prototype;
    ASSERT_NE(proto, nullptr);
    EXPECT_STREQ(proto->m_className, "[[Method]]");
    EXPECT_EQ(proto->m_kind, OBJECT_KIND_PROTOTYPE);
    RValue* toString = proto->FindValue("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->kind & KIND_MASK, uint32_t(KIND_STRUCT));
    // A second preparation keeps the one it made.
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(JS_Standard_Builtin_Function_Prototype, proto);
}

}  // namespace
