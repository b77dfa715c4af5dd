// The tag store over a "TAGS" chunk written with the data-file writer: adding,
// removing, the queries, a game without tags and chunks it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/TagManager.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/support/DataFileChunk.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/TagChunk.h"

namespace {

// Drives the static CTagManager with whole data files built in memory. Load turns a TagChunk
// description into file bytes in m_file, and LoadFile finds the chunk there and hands it to
// LoadFromChunk, so a test can also patch m_file and load again. Answers are copied into standard
// containers for comparison. A console hook records messages, by which refused chunks are judged.
// The manager, the file's address range and the hook are global, so each fixture test starts from
// a cleaned manager and leaves none of them pointing at its own data.
constexpr int kSprite = 1, kSound = 2, kScript = 5;

std::vector<std::string> g_console;
void Capture(const char* text) { g_console.emplace_back(text); }

class Tags : public ::testing::Test {
protected:
    void SetUp() override {
        CTagManager::Clean();
        CTagManager::SetAssetNaming({});
        g_console.clear();
        // The old hook must be saved before it is replaced, since TearDown puts it back.
        m_savedOutput = g_pOutputFunc;
        g_pOutputFunc = Capture;
    }
    void TearDown() override {
        g_pOutputFunc = m_savedOutput;
        FINALIZE_TagManager();
        // m_file is destroyed with the fixture, so the global range must not go on pointing into
        // it.
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
    }
    // Writes a data file with this chunk and loads its "TAGS".
    bool Load(const gamedata::TagChunk& chunk) {
        gamedata::GameDataWriter w;
        gamedata::writeTagChunk(w, chunk);
        w.stringChunk();
        m_file = w.finish();
        return LoadFile();
    }
    bool LoadFile() {
        // The range is set before loading and again on each call, because assigning m_file may
        // move its bytes.
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        const size_t at = TagsAt();
        uint32_t length = 0;
        // A chunk starts with a four-letter name and a 32-bit length, so the length is at 4 and
        // the data at 8. memcpy reads it at any alignment.
        std::memcpy(&length, m_file.data() + at + 4, 4);
        return CTagManager::LoadFromChunk(m_file.data() + at + 8, length, m_file.data());
    }
    size_t TagsAt() const {
        const auto chunk = FindChunk(m_file, "TAGS");
        return chunk.first ? chunk.first - 8 : 0;  // the chunk's header
    }
    void PatchWord(size_t at, uint32_t v) { std::memcpy(m_file.data() + at, &v, 4); }
    // A missing list and an empty list both give an empty vector; a test that must tell them apart
    // asks GetTags itself.
    static std::vector<std::string> TagsOf(int index, int type) {
        std::vector<std::string> out;
        if (STagList* l = CTagManager::GetTags(index, type))
            for (int i = 0; i < l->count; ++i) out.emplace_back(l->tags[i]);
        return out;
    }
    // A multiset ignores the order of the results but keeps repeats, which matter because assets
    // of different types can share an index.
    static std::multiset<int> Ids(std::vector<const char*> tags, int type) {
        int n = -1;
        int32_t* ids = CTagManager::FindAssetsIds(tags.data(), type, int(tags.size()), &n);
        // Nothing found gives a null array, so the length is forced to 0 before the pointer is
        // advanced.
        std::multiset<int> out(ids, ids + (ids ? n : 0));
        // The caller owns the returned array and must release it through the memory manager.
        MemoryManager::Free(ids);
        return out;
    }
    // Sprite 3 and sound 3 share an index, so a lookup that ignored the type would mix their tags.
    // "red" is named only by an asset and not in the chunk's own tag list.
    gamedata::TagChunk Sample() const {
        gamedata::TagChunk c;
        c.tags = {"enemy", "boss"};
        c.assets = {{kSprite, 3, {"enemy", "boss", "red"}}, {kSound, 3, {"boss"}}, {kSprite, 7, {"enemy"}}};
        return c;
    }
    std::vector<uint8_t> m_file;
    ConsoleOutputFunc m_savedOutput = nullptr;
};

TEST_F(Tags, TheChunkTagsItsAssets) {
    ASSERT_TRUE(Load(Sample()));
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"enemy", "boss", "red"}));
    EXPECT_EQ(TagsOf(3, kSound), (std::vector<std::string>{"boss"}));
    // An asset that was never tagged has no list at all, rather than an empty one.
    EXPECT_EQ(CTagManager::GetTags(4, kSprite), nullptr);
    // One pooled pointer per text, wherever the text occurs.
    EXPECT_EQ(CTagManager::GetTags(3, kSprite)->tags[1], CTagManager::GetTags(3, kSound)->tags[0]);
}

TEST_F(Tags, ATextGivenTwiceInOneRequestIsAddedOnce) {
    ASSERT_TRUE(Load(Sample()));
    const char* twice[] = {"new", "new", "enemy"};
    EXPECT_TRUE(CTagManager::AddTags(9, kSprite, twice, 3));
    // Three texts were asked for, but the second "new" is dropped and the others keep the order of
    // the request.
    EXPECT_EQ(TagsOf(9, kSprite), (std::vector<std::string>{"new", "enemy"}));
    EXPECT_FALSE(CTagManager::AddTags(9, kSprite, twice, 3));  // nothing new
    const char* empty[] = {""};
    // An empty text is no tag, so the request adds nothing and reports false, as does a negative
    // index.
    EXPECT_FALSE(CTagManager::AddTags(9, kSprite, empty, 1));
    EXPECT_FALSE(CTagManager::AddTags(-1, kSprite, twice, 1));
    // A run-time tag is pooled: another asset shares its pointer.
    EXPECT_TRUE(CTagManager::AddTags(1, kSound, twice, 1));
    EXPECT_EQ(CTagManager::GetTags(1, kSound)->tags[0], CTagManager::GetTags(9, kSprite)->tags[0]);
}

TEST_F(Tags, RemovingATagMovesTheLastIntoItsPlace) {
    ASSERT_TRUE(Load(Sample()));
    const char* first[] = {"enemy", "unknown"};
    // One removed tag is enough for true; the unknown text is passed over.
    EXPECT_TRUE(CTagManager::RemoveTags(3, kSprite, first, 2));
    // From enemy, boss, red the first goes and the last, red, takes slot 0, so the order of the
    // tags changes.
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"red", "boss"}));
    EXPECT_FALSE(CTagManager::RemoveTags(3, kSprite, first, 2));
    EXPECT_FALSE(CTagManager::RemoveTags(4, kSprite, first, 1));  // no list
    EXPECT_TRUE(CTagManager::RemoveAllTags(3, kSprite));
    EXPECT_EQ(TagsOf(3, kSprite), std::vector<std::string>{});
    EXPECT_FALSE(CTagManager::RemoveAllTags(4, kSprite));
}

TEST_F(Tags, AssetHasTags) {
    ASSERT_TRUE(Load(Sample()));
    const char* both[] = {"enemy", "boss"};
    const char* withUnpooled[] = {"enemy", "boss", "never-pooled"};
    const char* oneOfThem[] = {"boss", "red"};
    // With all set, each requested tag must be present; without it, one is enough.
    struct Case {
        int index, type;
        std::vector<const char*> tags;
        bool all, want;
    };
    // Sprite 3 carries enemy, boss and red, sprite 7 only enemy. So the pair enemy and boss passes
    // for 7 without all and fails with it.
    const Case cases[] = {
        {3, kSprite, {both, both + 2}, true, true},
        {3, kSprite, {withUnpooled, withUnpooled + 3}, true, false},  // one text not in the pool
        {3, kSprite, {withUnpooled, withUnpooled + 3}, false, true},
        {7, kSprite, {both, both + 2}, true, false},
        {7, kSprite, {both, both + 2}, false, true},
        {7, kSprite, {oneOfThem, oneOfThem + 2}, false, false},
        {3, kSprite, {}, true, true},                  // an empty request with all
        {3, kSprite, {}, false, false},                // and without
        {4, kSprite, {both, both + 2}, false, false},  // no list
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTagManager::AssetHasTags(c.index, c.type, c.tags.data(), int(c.tags.size()), c.all), c.want)
            << c.index << " " << c.tags.size() << " all=" << c.all;
    CTagManager::RemoveAllTags(7, kSprite);
    EXPECT_FALSE(CTagManager::AssetHasTags(7, kSprite, both, 2, true));  // an empty list
    EXPECT_FALSE(CTagManager::AssetHasTags(7, kSprite, both, 2, false));
}

TEST_F(Tags, FindAssetsIdsGivesEachAssetOnce) {
    ASSERT_TRUE(Load(Sample()));
    // Type -1 searches every type. Sprite 3 matches both tags but is listed once; the second 3 is
    // the sound.
    EXPECT_EQ(Ids({"enemy", "boss"}, -1), (std::multiset<int>{3, 3, 7}));  // sprite 3, sound 3, sprite 7
    EXPECT_EQ(Ids({"enemy", "boss"}, kSprite), (std::multiset<int>{3, 7}));
    EXPECT_EQ(Ids({"boss"}, kSound), (std::multiset<int>{3}));
    // Starts at -1 so that the 0 below proves the count is written even when the result is null.
    int n = -1;
    const char* none[] = {"nothing"};
    EXPECT_EQ(CTagManager::FindAssetsIds(none, -1, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(Tags, ResultsGrowPastTheirFirstSize) {
    // No chunk is loaded here: tags can be added to a store that starts empty.
    for (int i = 0; i < 600; ++i) {
        const char* t[] = {"many"};
        CTagManager::AddTags(i, kSprite, t, 1);
    }
    std::multiset<int> ids = Ids({"many"}, kSprite);
    EXPECT_EQ(ids.size(), 600u);
    // The highest id is checked as well as the count, so results added after the array grew must
    // have arrived intact.
    EXPECT_EQ(*ids.rbegin(), 599);
}

const char* NameOf(int index, int type) {
    static std::set<std::string> names;  // the names stay valid, as asset names do
    if (type == kScript && index == 2) return "scr_move";
    // A std::set never moves its elements on insertion, so text pointers handed out earlier stay
    // valid.
    if (type == kSprite) return names.insert("spr_" + std::to_string(index)).first->c_str();
    return nullptr;
}
// Every name but "<undefined>" gives 42, so the -1 expected for the script shows which name was
// looked up.
int IndexOf(const char* name) { return std::string(name) == "<undefined>" ? -1 : 42; }

TEST_F(Tags, NamesComeFromTheAssetNaming) {
    gamedata::TagChunk c = Sample();
    c.assets.push_back({kScript, 2, {"enemy"}});
    ASSERT_TRUE(Load(c));
    CTagManager::SetAssetNaming({NameOf, IndexOf});
    const char* tags[] = {"enemy"};
    int n = 0;
    const char** names = CTagManager::FindAssetNames(tags, 1, &n);
    // The names are copied into strings before the array that holds their pointers is freed.
    std::multiset<std::string> got(names, names + n);
    MemoryManager::Free(names);
    // Sound 3 is absent because it carries only "boss".
    EXPECT_EQ(got, (std::multiset<std::string>{"spr_3", "spr_7", "scr_move"}));
    // The script's id comes from its name; the table holds no script here.
    EXPECT_EQ(Ids({"enemy"}, kScript), (std::multiset<int>{-1}));
}

TEST_F(Tags, AGameWithoutTagsAnswersEmpty) {
    const char* t[] = {"enemy"};
    EXPECT_EQ(CTagManager::GetTags(0, kSprite), nullptr);
    EXPECT_FALSE(CTagManager::AssetHasTags(0, kSprite, t, 1, false));
    EXPECT_EQ(Ids({"enemy"}, -1), std::multiset<int>{});
    EXPECT_FALSE(CTagManager::RemoveTags(0, kSprite, t, 1));
    // There is nothing to compare: the call only has to get through an empty store.
    CTagManager::Debug_ShowAllTags();
    EXPECT_TRUE(CTagManager::AddTags(0, kSprite, t, 1));
}

TEST_F(Tags, AnotherVersionLeavesEveryAssetUntagged) {
    gamedata::TagChunk c = Sample();
    c.version = 2;
    EXPECT_FALSE(Load(c));
    EXPECT_EQ(CTagManager::GetTags(3, kSprite), nullptr);
    // Output may arrive in several pieces, so they are joined before the message is searched for.
    std::string all;
    for (const std::string& s : g_console) all += s;
    EXPECT_NE(all.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos) << all;
}

TEST_F(Tags, DamagedChunksStopLoadingWithAMessage) {
    ASSERT_TRUE(Load(Sample()));
    // Each case starts again from this copy, so the damages do not add up.
    const std::vector<uint8_t> good = m_file;
    const size_t chunk = TagsAt() + 8;
    // From the chunk's data: version at 0, tag count at 4, three text offsets from 8, asset count
    // at 20 and the first record's offset at 24.
    const size_t firstRecordWord = chunk + 8 + 3 * 4 + 4;  // 3 tags: "enemy", "boss", "red"
    uint32_t record = 0;
    // The stored offset counts from the start of the file, so it can be used directly as a
    // position in m_file.
    std::memcpy(&record, good.data() + firstRecordWord, 4);
    struct Damage {
        size_t at;
        uint32_t value;
    };
    // The counts are far beyond the file. In 4-byte words, 0x40000000 tags take 2^32 bytes, which
    // wraps to 0 in 32-bit arithmetic, so a check on the product alone could be passed.
    const Damage damages[] = {
        {chunk + 4, 0x40000000},              // tag count
        {chunk + 8, 0xFFFFFFF0},              // tag text offset
        {chunk + 8 + 12, 0x10000000},         // asset count
        {firstRecordWord, 0xFFFFFF00},        // asset record offset
        {record + 4, 0x20000000},             // the record's tag count
        {record + 8, uint32_t(good.size())},  // a tag text at the end of the file
    };
    for (const Damage& d : damages) {
        m_file = good;
        PatchWord(d.at, d.value);
        g_console.clear();
        EXPECT_FALSE(LoadFile()) << d.at;
        // A load that stops part of the way must still leave sprite 3 without tags.
        EXPECT_EQ(CTagManager::GetTags(3, kSprite), nullptr);
        // Must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(g_console.empty());
        EXPECT_NE(g_console.back().find("TAGS"), std::string::npos) << g_console.back();
    }
}

TEST_F(Tags, ConcatStringsNeverWritesPastItsBuffer) {
    const std::string longTag(1500, 'x');
    // The long tag is given twice but added once, so the joined text is "a,b," and 1500 letters,
    // 1504 characters in all.
    const char* tags[] = {"a", "b", longTag.c_str(), longTag.c_str()};
    CTagManager::AddTags(0, kSprite, tags, 4);
    // The 16 extra bytes are filled with '#'; the first of them sits at kTagConcatSize and shows a
    // write past the end.
    char out[kTagConcatSize + 16];
    std::memset(out, '#', sizeof out);
    CTagManager::ConcatStrings(CTagManager::GetTags(0, kSprite), out);
    EXPECT_EQ(std::string(out), "a,b," + longTag);
    const std::string another(1000, 'y');
    const char* more[] = {another.c_str()};
    CTagManager::AddTags(0, kSprite, more, 1);
    CTagManager::ConcatStrings(CTagManager::GetTags(0, kSprite), out);
    EXPECT_EQ(std::string(out), "a,b," + longTag);  // the tag that does not fit is left out
    EXPECT_EQ(out[kTagConcatSize], '#');
    // Room for three characters and the terminator: "a,b" fits exactly, and the next tag is left
    // out together with its comma.
    char small[4];
    CTagManager::ConcatStrings(CTagManager::GetTags(0, kSprite), small, sizeof small);
    EXPECT_STREQ(small, "a,b");
}

// A tag list that cannot grow adds no tag and keeps the ones it has. (It used
// to lose its block and store the tag through a null pointer.)
TEST(TagLists, ATagListThatCannotGrowAddsNoTag) {
    // The most tags that fit in a block of a megabyte with its header.
    constexpr int kTags = int(((1u << 20) - 64) / sizeof(const char*));
    static const char kOld[] = "old";
    static const char kNew[] = "new";
    // Count equals capacity, so one more tag needs a larger block, which passes the megabyte
    // limit. With 8-byte pointers kTags is 131064.
    STagList list{kTags, kTags, static_cast<const char**>(ZV_ALLOC(sizeof(const char*) * kTags))};
    // Every slot holds the same text, so "new" is not found in the list and the call has to try to
    // grow.
    for (int i = 0; i < kTags; ++i) list.tags[i] = kOld;
    const char** const tags = list.tags;
    const char* const add[] = {kNew};
    // Requests above one megabyte are refused only while the lambda runs.
    const bool grew = WhileRefusedAbove<kOneMegabyte>([&] { return list.AddTags(add, 1); });
    EXPECT_FALSE(grew);
    EXPECT_EQ(list.count, kTags);
    EXPECT_EQ(list.capacity, kTags);
    // The same pointer shows that the old block was neither replaced nor dropped when growth
    // failed.
    EXPECT_EQ(list.tags, tags);
    EXPECT_EQ(list.tags[kTags - 1], kOld);
    MemoryManager::Free(list.tags);
}

}  // namespace
