// Shader resources read from a shader chunk and built on the headless
// context: names and lookups, textless and broken shaders, the base texture
// stage and handles, extension fields, and damaged chunks.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/Shader.h"
#include "tests/runtime/graphics/opengl/ShaderTest.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/ShaderChunk.h"

namespace {

// Reading kt_Matrices[4], the last element, keeps the array at its full length in the linked
// program; the handle test relies on a count of 5.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 kt_Matrices[5];
varying vec4 v_col;
varying vec2 v_uv;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); v_col = in_Colour; v_uv = in_TextureCoord; }
)";
// Has neither the base texture nor the ambient colour, while the next fragment has both, so the
// two give opposite answers for the stage and the handle.
const char* const kPlainFragment = R"(#version 120
varying vec4 v_col;
void main() { gl_FragColor = v_col; }
)";
const char* const kTexturedFragment = R"(#version 120
varying vec4 v_col;
varying vec2 v_uv;
uniform sampler2D kt_BaseTexture;
uniform vec4 kt_AmbientColour;
void main() { gl_FragColor = v_col * texture2D(kt_BaseTexture, v_uv) + kt_AmbientColour; }
)";
// The undeclared name "oops" is what the tests look for in the log.
const char* const kBrokenFragment = "#version 120\nvoid main() { gl_FragColor = vec4(oops); }\n";

// A data file in memory: a little padding, then a shader chunk that runs to
// the end of the buffer, so every offset the chunk names lies inside it.
class ShaderChunk {
public:
    // What one slot is to hold. A null text leaves its offset word at 0, the version is written
    // only for an extension record, and the data blocks only if that version is above 0.
    struct Record {
        const char* name = nullptr;
        const char* vertex = nullptr;
        const char* fragment = nullptr;
        std::vector<const char*> attributes;
        bool extension = false;
        int32_t version = 0;
        const char* block = nullptr;  // first data block
        uint32_t blockLength = 0;     // 0: the text's own length
    };

    // Writes all the records first, with zeros where offsets belong, and notes each such place;
    // then it appends the texts and fills the offsets in. Offsets count from the buffer's start,
    // not the chunk's. With five slots the count stands at 8, the slot list at 12 to 31, and the
    // first record at 32.
    explicit ShaderChunk(const std::vector<Record*>& slots) {
        m_bytes.assign(8, 0);  // the chunk starts past the file's start
        Word(uint32_t(slots.size()));
        const size_t list = m_bytes.size();
        for (size_t i = 0; i < slots.size(); ++i) Word(0);
        for (size_t i = 0; i < slots.size(); ++i) {
            // An empty slot keeps the offset 0 in the list and gets no record.
            if (!slots[i]) continue;
            // Done before any word of the record is written, while the buffer's size is still the
            // place where the record will start.
            Patch(list + 4 * i, uint32_t(m_bytes.size()));
            const Record& r = *slots[i];
            const size_t at = m_bytes.size();
            Word(0);                                     // name
            // The top bit marks an extension record and the type sits in the bits below it, so an
            // extended record holds 0x80000007 and has to load as type 7.
            Word(7u | (r.extension ? 0x80000000u : 0));  // type
            // Eight text offsets at 8 to 39 from the record's start. Vertex at 16 and fragment at
            // 20 are numbers 2 and 3 of them, the same places the texts take in the loaded shader.
            // The attribute count follows at 40 and the names at 44.
            for (int t = 0; t < 8; ++t) Word(0);
            Word(uint32_t(r.attributes.size()));
            for (size_t a = 0; a < r.attributes.size(); ++a) Word(0);
            if (r.extension) {
                Word(uint32_t(r.version));
                if (r.version > 0)
                    for (int b = 0; b < 8; ++b) Word(0);
            }
            m_fixups.push_back({at, r.name});
            m_fixups.push_back({at + 16, r.vertex});
            m_fixups.push_back({at + 20, r.fragment});
            for (size_t a = 0; a < r.attributes.size(); ++a) m_fixups.push_back({at + 44 + 4 * a, r.attributes[a]});
            if (r.extension && r.version > 0 && r.block) {
                // The version comes right after the attribute names, then each block's offset and
                // length. With three attributes the version is at 56, the first block's offset at
                // 60 and its length at 64.
                m_fixups.push_back({at + 48 + 4 * r.attributes.size(), r.block});
                Patch(at + 52 + 4 * r.attributes.size(),
                      r.blockLength ? r.blockLength : uint32_t(std::strlen(r.block)));
            }
        }
        for (const Fixup& f : m_fixups) {
            if (!f.text) continue;
            // The offset is taken before the insert, when the end of the buffer is where this text
            // will begin.
            Patch(f.at, uint32_t(m_bytes.size()));
            // The extra byte copies the terminating zero, which keeps one text from running into
            // the next.
            m_bytes.insert(m_bytes.end(), f.text, f.text + std::strlen(f.text) + 1);
        }
    }

    uint8_t* base() { return m_bytes.data(); }
    // The chunk starts 8 bytes into the buffer, so a loader that counted offsets from here instead
    // of from base() would read the wrong bytes.
    uint8_t* data() { return m_bytes.data() + 8; }
    uint32_t length() const { return uint32_t(m_bytes.size() - 8); }
    // The offset, from the file's start, of a slot's record.
    uint32_t RecordOffset(size_t slot) const { return Read(8 + 4 + 4 * slot); }
    uint32_t Read(size_t at) const {
        uint32_t v;
        std::memcpy(&v, &m_bytes[at], 4);
        return v;
    }
    void Patch(size_t at, uint32_t v) { std::memcpy(&m_bytes[at], &v, 4); }
    void Load() { Shader_Load(data(), length(), base()); }

private:
    // Holds a position rather than a pointer, because the buffer may move while it grows.
    struct Fixup {
        size_t at;
        const char* text;
    };
    void Word(uint32_t v) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 4);
        Patch(at, v);
    }
    std::vector<uint8_t> m_bytes;
    std::vector<Fixup> m_fixups;
};

// Leaves the attribute list empty and the extension off; records that need either are written out
// in full.
ShaderChunk::Record Named(const char* name, const char* vertex, const char* fragment) {
    ShaderChunk::Record r;
    r.name = name;
    r.vertex = vertex;
    r.fragment = fragment;
    return r;
}

class ShaderResourceTest : public ShaderTest {
protected:
    void TearDown() override {
        // The resources go before the base fixture tears down what they were built on.
        Shader_FreeAll();
        ShaderTest::TearDown();
    }
    // The four shaders of the fixture: slot 0 empty, then a shader without
    // GLSL texts, a broken one, one without a base texture and a full one.
    ShaderChunk::Record textless = Named("sh_textless", nullptr, nullptr);
    ShaderChunk::Record broken = Named("sh_broken", kVertex, kBrokenFragment);
    ShaderChunk::Record plain{.name = "sh_plain",
                              .vertex = kVertex,
                              .fragment = kPlainFragment,
                              .attributes = {"in_Position", "in_Colour", "in_TextureCoord"}};
    ShaderChunk::Record textured{.name = "sh_textured",
                                 .vertex = kVertex,
                                 .fragment = kTexturedFragment,
                                 .attributes = {"in_Position", "in_Colour", "in_TextureCoord"},
                                 .extension = true,
                                 .version = 1,
                                 .block = "blockdata"};
    // Builds new bytes at each call, so a test can damage one chunk without touching another. The
    // slots are 1 textless, 2 broken, 3 plain and 4 textured, and the tests use these numbers
    // directly.
    ShaderChunk Fixture() { return ShaderChunk({nullptr, &textless, &broken, &plain, &textured}); }
};

// The location the program itself gives a name, for checking a handle.
GLint LocationOf(const Shader* shader, const char* name) {
    // Needs a shader that was built: with a managerIndex of -1 there is no entry to read a program
    // from, so tests assert the index first.
    return glGetUniformLocation(Shader_Get(shader->managerIndex)->m_Program, name);
}

}  // namespace

TEST_F(ShaderResourceTest, TheChunkFillsTheTableAndTheLookups) {
    ShaderChunk chunk = Fixture();
    chunk.Load();

    // The total counts slots, the empty one included, so valid ids run from 0 to 4 and an id in
    // range may still have no shader.
    ASSERT_EQ(g_ShaderTotal, 5);
    EXPECT_FALSE(ShaderExists(0));
    EXPECT_EQ(GetShader(0), nullptr);
    EXPECT_EQ(GetShader(5), nullptr);
    EXPECT_EQ(GetShader(-1), nullptr);
    EXPECT_STREQ(Shader_Name(0), "<undefined>");
    EXPECT_STREQ(Shader_Name(5), "<undefined>");
    EXPECT_STREQ(Shader_Name(3), "sh_plain");
    EXPECT_EQ(Shader_Find("sh_textured"), 4);
    EXPECT_EQ(Shader_Find("SH_TEXTURED"), -1) << "names match case and all";
    EXPECT_EQ(Shader_Find("sh_"), -1);

    std::vector<int> ids{99};
    EXPECT_EQ(Shader_List(ids), 5);
    EXPECT_EQ(ids, (std::vector<int>{99, 1, 2, 3, 4})) << "appended, empty slots left out";

    const Shader* s = GetShader(4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, 4);
    EXPECT_EQ(s->type, 7) << "the extension bit is cleared";
    EXPECT_EQ(s->attributeCount, 3);
    EXPECT_STREQ(s->attributeNames[2], "in_TextureCoord");
    ASSERT_NE(s->blocks[0], nullptr);
    // Built from pointer and length, since a block is plain bytes with a length of its own and
    // need not end in a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->blocks[0]), s->blockLengths[0]), "blockdata");
    EXPECT_EQ(s->blocks[1], nullptr);
    EXPECT_EQ(s->blockLengths[1], 0u);
}

// A shader that cannot be built keeps its slot, with an error text and no manager entry, so later
// ids do not shift. Without GLSL texts there is no GL log, and a fixed message is stored and
// printed instead.
TEST_F(ShaderResourceTest, AShaderWithoutTextsOrThatFailsIsKeptButNotCompiled) {
    ShaderChunk chunk = Fixture();
    chunk.Load();

    const Shader* textless = GetShader(1);
    ASSERT_NE(textless, nullptr);
    ASSERT_NE(textless->error, nullptr);
    EXPECT_STREQ(textless->error, "Invalid shader");
    EXPECT_EQ(textless->managerIndex, -1);
    EXPECT_NE(Output().find("Invalid shader (is it marked as incompatible type for this target?) \"sh_textless\":\n"),
              std::string::npos)
        << Output();

    const Shader* broken = GetShader(2);
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(broken->error, nullptr);
    EXPECT_NE(std::string(broken->error).find("oops"), std::string::npos) << "the GL log is kept: " << broken->error;
    EXPECT_TRUE(broken->fragmentFailed);
    EXPECT_EQ(Output().find("\"sh_broken\""), std::string::npos) << "a shader with a log is not called invalid";

    EXPECT_EQ(GetShader(3)->error, nullptr);
    EXPECT_EQ(GetShader(4)->error, nullptr);
}

TEST_F(ShaderResourceTest, TheBaseStageAndHandlesComeFromTheProgram) {
    ShaderChunk chunk = Fixture();
    chunk.Load();

    const Shader* plain = GetShader(3);
    const Shader* textured = GetShader(4);
    ASSERT_GE(plain->managerIndex, 0);
    ASSERT_GE(textured->managerIndex, 0);
    EXPECT_NE(plain->managerIndex, textured->managerIndex);
    EXPECT_EQ(plain->baseTextureStage, -1);
    EXPECT_EQ(textured->baseTextureStage, 0);

    // Each handle indexes the uniform at the name's location; an array is
    // found by its plain name.
    const GLSLShader* entry = Shader_Get(textured->managerIndex);
    const int matrices = textured->handles[eShaderHandle_Matrices];
    // A handle is an index into the entry's uniform table, not a GL location, and -1 means the
    // program has no such uniform. The location is then read from the table entry.
    ASSERT_GE(matrices, 0);
    EXPECT_EQ(entry->m_pUniforms[matrices].location, LocationOf(textured, "kt_Matrices"));
    EXPECT_EQ(entry->m_pUniforms[matrices].count, 5);
    const int ambient = textured->handles[eShaderHandle_AmbientColour];
    ASSERT_GE(ambient, 0);
    EXPECT_EQ(entry->m_pUniforms[ambient].location, LocationOf(textured, "kt_AmbientColour"));
    EXPECT_EQ(plain->handles[eShaderHandle_AmbientColour], -1);
    EXPECT_EQ(textured->handles[eShaderHandle_FogColour], -1);

    // An unknown name, a shader that was never built, a null shader and a name in the wrong case
    // all give -1, so callers need only one check.
    EXPECT_EQ(Shader_Get_Uniform_Handle(textured, "kt_Nothing"), -1);
    EXPECT_EQ(Shader_Get_Uniform_Handle(GetShader(1), "kt_Matrices"), -1) << "no manager entry";
    EXPECT_EQ(Shader_Get_Sampler_Index(nullptr, "kt_BaseTexture"), -1);
    EXPECT_EQ(Shader_Get_Sampler_Index(textured, "kt_basetexture"), -1);
}

TEST_F(ShaderResourceTest, AReloadReplacesEveryRecord) {
    ShaderChunk first = Fixture();
    first.Load();
    ShaderChunk::Record other = Named("sh_other", kVertex, kPlainFragment);
    ShaderChunk second({&other});
    second.Load();
    // The table shrinks from five slots to one: a load replaces the table and does not merge into
    // it.
    EXPECT_EQ(g_ShaderTotal, 1);
    EXPECT_EQ(Shader_Find("sh_plain"), -1);
    EXPECT_EQ(Shader_Find("sh_other"), 0);
}

// Damage of every kind stops the load and leaves the table that was loaded.
TEST_F(ShaderResourceTest, ADamagedChunkIsRefusedAndTheOldTableStays) {
    ShaderChunk good = Fixture();
    good.Load();
    ASSERT_EQ(Shader_Find("sh_textured"), 4);

    struct Case {
        const char* what;
        void (*damage)(ShaderChunk&);
    };
    // The positions follow the layout written above: 8 is the slot count, 24 the list entry of
    // slot 3, and 40 and 44 the record's attribute count and first name. Several values would wrap
    // in 32-bit sums: 0x40000000 names of 4 bytes each come to 0, which would look like a list
    // that fits.
    const Case cases[] = {
        {"slot count past the chunk", [](ShaderChunk& c) { c.Patch(8, 1000); }},
        {"record past the file", [](ShaderChunk& c) { c.Patch(8 + 4 + 4 * 3, 0x7FFFFFF0u); }},
        {"name past the file", [](ShaderChunk& c) { c.Patch(c.RecordOffset(3), 0xFFFFFFF0u); }},
        {"attribute count past the file", [](ShaderChunk& c) { c.Patch(c.RecordOffset(3) + 40, 0x40000000u); }},
        {"attribute name past the file", [](ShaderChunk& c) { c.Patch(c.RecordOffset(3) + 44, 0xFFFFFFFFu); }},
        {"data block longer than the file",
         [](ShaderChunk& c) { c.Patch(c.RecordOffset(4) + 44 + 12 + 8, 0xFFFFFFFFu); }},
    };
    for (const Case& k : cases) {
        // A fresh chunk for each case, so that damage does not add up and each check is met by
        // itself.
        ShaderChunk bad = Fixture();
        k.damage(bad);
        EXPECT_THROW(bad.Load(), DataFileError) << k.what;
        // The damage sits in slot 3 or 4 in most cases, after earlier slots that read well, so a
        // table filled in place would already have changed by the time the load threw.
        EXPECT_EQ(g_ShaderTotal, 5) << k.what;
        EXPECT_EQ(Shader_Find("sh_textured"), 4) << k.what;
    }
}

TEST_F(ShaderResourceTest, TheWrittenChunkLoadsAndBuilds) {
    std::vector<gamedata::ShaderRecord> records(3);
    records[0].present = false;
    records[1] =
        gamedata::GlslShader("sh_written", kVertex, kTexturedFragment, {"in_Position", "in_Colour", "in_TextureCoord"});
    records[2] = gamedata::GlslShader("sh_extended", kVertex, kPlainFragment, {"in_Position", "in_Colour"});
    // An extended record with only its second block filled: the first has to load as null without
    // moving the second into its place.
    records[2].extended = true;
    records[2].version = 2;
    records[2].blocks[1] = {1, 2, 3, 4, 5};
    gamedata::GameDataWriter w;
    gamedata::WriteShdr(w, records);
    // The pool that holds the texts has to be written before finish() returns the bytes.
    w.stringChunk();
    std::vector<uint8_t> file = w.finish();
    const gamedata::ChunkList list = gamedata::WalkChunks(file);
    ASSERT_EQ(list.error, "");
    const gamedata::ChunkInfo* shdr = nullptr;
    for (const gamedata::ChunkInfo& c : list.chunks)
        if (c.tag == "SHDR") shdr = &c;
    ASSERT_NE(shdr, nullptr);
    // The texts live in the string pool past the chunk: the loader reads the
    // whole file when it is the loaded one.
    uint8_t* const savedBase = g_pWADBaseAddress;
    uint8_t* const savedEnd = g_pWADEndAddress;
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    Shader_Load(file.data() + shdr->offset, shdr->length, file.data());
    // Put back before the first assertion on the result: a failed ASSERT leaves the test at once,
    // and the globals would go on pointing into a file buffer that is gone.
    g_pWADBaseAddress = savedBase;
    g_pWADEndAddress = savedEnd;

    ASSERT_EQ(g_ShaderTotal, 3);
    EXPECT_FALSE(ShaderExists(0));
    const Shader* s = GetShader(1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "sh_written");
    EXPECT_EQ(s->type, 1);
    EXPECT_EQ(s->sources[0], nullptr);
    // The fragment text is number 3 of the eight, and number 0, for which this record has no text,
    // loads as null.
    EXPECT_STREQ(s->sources[3], kTexturedFragment);
    ASSERT_EQ(s->attributeCount, 3);
    EXPECT_STREQ(s->attributeNames[2], "in_TextureCoord");
    EXPECT_EQ(s->error, nullptr) << (s->error ? s->error : "");
    EXPECT_EQ(s->baseTextureStage, 0);
    const Shader* e = GetShader(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->blocks[0], nullptr);
    ASSERT_EQ(e->blockLengths[1], 5u);
    EXPECT_EQ(std::vector<uint8_t>(e->blocks[1], e->blocks[1] + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(e->baseTextureStage, -1);
}

// AddShader looks attribute names up by their offset in the loaded file, so the two file pointers
// are aimed at this chunk's buffer for the length of the test.
TEST_F(ShaderResourceTest, AddShaderFillsAnExistingSlotWithoutBuilding) {
    ShaderChunk chunk = Fixture();
    chunk.Load();
    uint8_t* const savedBase = g_pWADBaseAddress;
    uint8_t* const savedEnd = g_pWADEndAddress;
    g_pWADBaseAddress = chunk.base();
    // The length leaves out the 8 bytes of padding, so they are added to reach the buffer's end.
    g_pWADEndAddress = chunk.base() + 8 + chunk.length();
    // The name of the plain shader's first attribute, by its offset in the file.
    const uint32_t attribute = chunk.Read(chunk.RecordOffset(3) + 44);
    const char* texts[8] = {nullptr, nullptr, kVertex, kPlainFragment};
    // The second offset is 0, which means no name, and gives a null attribute name rather than a
    // failure.
    const uint32_t offsets[2] = {attribute, 0};
    EXPECT_TRUE(AddShader("sh_added", 3, texts, nullptr, nullptr, 2, offsets, 0));
    const Shader* s = GetShader(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(Shader_Name(0), "sh_added");
    EXPECT_EQ(s->managerIndex, -1) << "not built";
    EXPECT_STREQ(s->attributeNames[0], "in_Position");
    EXPECT_EQ(s->attributeNames[1], nullptr);
    // The buffer ends at length() + 8, so this offset lies 92 bytes past its end.
    const uint32_t outside[1] = {chunk.length() + 100};
    EXPECT_FALSE(AddShader("sh_bad", 3, texts, nullptr, nullptr, 1, outside, 1)) << "an offset outside the file";
    EXPECT_STREQ(Shader_Name(1), "sh_textless") << "the slot keeps its record";
    // The table has slots 0 to 4 and AddShader does not grow it, so slot 5 is refused.
    EXPECT_FALSE(AddShader("sh_late", 3, texts, nullptr, nullptr, 0, nullptr, 5)) << "no slot 5";
    g_pWADBaseAddress = savedBase;
    g_pWADEndAddress = savedEnd;
}
