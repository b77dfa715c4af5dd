/*
 * Builds small game data files in memory, loads their sprites through the real loader, and records
 * what sprite drawing passes to the texture drawer. A SpriteFile keeps the written bytes, and the
 * page entries it gives out point into them, so a recorded draw can be matched to its frame by
 * address. A DrawRecorder swaps in the drawing hooks for its lifetime; they share one global list
 * and one result flag, so only one recorder should be alive at a time. RaisedError turns a
 * reported or thrown error into text that a test can search.
 */
#include "tests/runtime/sprites/SpriteFixture.h"

#include <cstring>
#include <stdexcept>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/SpriteDrawHooks.h"
#include "runtime/sprites/SpriteTable.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"

using namespace gamedata;

SpriteFile::SpriteFile(const std::vector<TexturePageEntry>& pages, const std::vector<SpriteRecord>& sprites) {
    GameDataWriter w;
    std::vector<Label> labels;
    // The page entries go first because the sprites refer to them through the labels filled in
    // here.
    WriteTpag(w, pages, &labels);
    WriteSprt(w, sprites, labels);
    w.stringChunk();
    std::vector<uint32_t> offsets;
    for (const Label& l : labels) offsets.push_back(w.positionOf(l));
    bytes = w.finish();
    m_entryOffsets = offsets;
    for (const ChunkInfo& c : WalkChunks(bytes).chunks)
        if (c.tag == "SPRT") {
            chunkOffset = c.offset;
            chunkLength = c.length;
        }
    // An offset still at 0 means that the walk found no sprite chunk, as a chunk can't start where
    // the file's own header is.
    if (chunkOffset == 0) throw std::logic_error("no sprite chunk written");
}

void SpriteFile::Load() {
    // The loaded file: offsets may reach every chunk of it (names live in "STRG").
    uint8_t* const oldBase = g_pWADBaseAddress;
    uint8_t* const oldEnd = g_pWADEndAddress;
    // The globals are borrowed only for the load and put back on both ways out, so a test that
    // expects a load to throw doesn't leave them pointing at this file.
    g_pWADBaseAddress = bytes.data();
    g_pWADEndAddress = bytes.data() + bytes.size();
    try {
        Sprite_Load(bytes.data() + chunkOffset, chunkLength, bytes.data());
    } catch (...) {
        g_pWADBaseAddress = oldBase;
        g_pWADEndAddress = oldEnd;
        throw;
    }
    g_pWADBaseAddress = oldBase;
    g_pWADEndAddress = oldEnd;
}

ZVTPageEntry* SpriteFile::Entry(size_t i) {
    // The pointer is good only while this object lives and its bytes aren't moved. An index past
    // the last page throws from at().
    return reinterpret_cast<ZVTPageEntry*>(bytes.data() + m_entryOffsets.at(i));
}

SpriteRecord BitmapRecord(const std::string& name, int width, int height, int frames) {
    SpriteRecord r;
    r.name = name;
    r.width = width;
    r.height = height;
    // Right and bottom are the last pixel inside, so a 32 x 16 sprite gets 31 and 15.
    r.right = width - 1;
    r.bottom = height - 1;
    r.frames.assign(size_t(frames), 0);
    return r;
}

// Starts fully transparent and sets just the listed pixels. Coordinates aren't checked and must
// lie inside w x h; the caller owns the bitmap.
CBitmap32* MakeBitmap(int w, int h, const std::vector<std::pair<int, int>>& opaque, uint32_t colour) {
    auto* b = new CBitmap32(w, h, 0u);
    uint32_t* px = b->GetData()->pixels;
    std::memset(px, 0, size_t(w) * size_t(h) * 4);
    for (auto [x, y] : opaque) px[size_t(y) * size_t(w) + size_t(x)] = colour;
    return b;
}

std::string RaisedError(const std::function<void()>& run) {
    // Static so that the lambda below can reach it without a capture; it keeps its contents
    // between calls and is therefore cleared first.
    static std::string text;
    text.clear();
    ConsoleOutputFunc oldFunc = g_pOutputFunc;
    const bool oldInhibit = g_fInhibitDefaultOutput;
    g_pOutputFunc = [](const char* t) { text += t; };
    g_fInhibitDefaultOutput = true;
    aborterror = 0;  // a reported error stops later reports
    std::string raised;
    try {
        run();
    } catch (const ZVKTLException& e) {
        raised = e.message();
    }
    aborterror = 0;
    g_pOutputFunc = oldFunc;
    g_fInhibitDefaultOutput = oldInhibit;
    // An error may be thrown, printed or both, so the two texts are joined, and an empty result
    // means neither happened.
    return raised + text;
}

bool DrawRecorder::result = true;

namespace {

std::vector<RecordedDraw> g_draws;

// Values past the eighth are dropped. The returned reference holds only until the next call, as
// the list may move when it grows.
RecordedDraw& Add(const char* form, const ZVTPageEntry* entry, int texture, std::initializer_list<float> values) {
    RecordedDraw d;
    d.form = form;
    d.entry = entry;
    d.texture = texture;
    int i = 0;
    for (float v : values)
        if (i < 8) d.a[i++] = v;
    g_draws.push_back(d);
    return g_draws.back();
}

}  // namespace

DrawRecorder::DrawRecorder() {
    g_draws.clear();
    result = true;
    SpriteTextureDrawHooks h;
    // The lambdas capture nothing, so they can be stored as plain function pointers and keep their
    // state in statics. The origin comes first here, which puts the position at a[2] and a[3].
    h.draw = [](const ZVTPageEntry* e, int t, float ox, float oy, float x, float y, float xs, float ys, float angle,
                uint32_t, float) {
        Add("draw", e, t, {ox, oy, x, y, xs, ys, angle});
        return result;
    };
    h.drawSimple = [](const ZVTPageEntry* e, int t, float x, float y) {
        Add("simple", e, t, {x, y});
        return result;
    };
    h.drawPos = [](const ZVTPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                   float y4, uint32_t, float) {
        // There is no texture id in this form, so -1 is noted.
        Add("pos", e, -1, {x1, y1, x2, y2, x3, y3, x4, y4});
        return result;
    };
    h.drawPart = [](const ZVTPageEntry* e, int t, float l, float tp, float w, float hh, float x, float y, float xs,
                    float ys, float, uint32_t, float) {
        Add("part", e, t, {l, tp, w, hh, x, y, xs, ys});
        return result;
    };
    h.drawPartColour = [](const ZVTPageEntry* e, int t, float l, float tp, float w, float hh, float x, float y,
                          float xs, float ys, float, uint32_t, uint32_t, uint32_t, uint32_t, float) {
        Add("general", e, t, {l, tp, w, hh, x, y, xs, ys});
        return result;
    };
    h.drawTiled = [](const ZVTPageEntry* e, int t, float ox, float oy, float x, float y, float xs, float ys, bool, bool,
                     float, float, float, float, uint32_t, float) {
        Add("tiled", e, t, {ox, oy, x, y, xs, ys});
        return result;
    };
    h.nineSlice = [](const CNineSliceData*, float x, float y, float w, float hh, float angle, uint32_t, float,
                     int frame, const CSprite*, bool stretched) {
        // This hook returns nothing, so the result flag has no effect on nine-slice draws.
        RecordedDraw& d = Add("nineslice", nullptr, -1, {x, y, w, hh, angle});
        d.frame = frame;
        d.stretched = stretched;
    };
    g_SpriteDraw = h;
}

DrawRecorder::~DrawRecorder() {
    // Puts back a default set of hooks, not the set that was there before.
    g_SpriteDraw = SpriteTextureDrawHooks{};
    g_draws.clear();
}

std::vector<RecordedDraw>& DrawRecorder::draws() { return g_draws; }
