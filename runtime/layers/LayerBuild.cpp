// A data room's layers and elements from the room's layer records. Names,
// texts and coded tilemap cells stay in the data file; every read is checked
// against the file, so a damaged record stops the load with the loader's error.
#include "runtime/layers/LayerBuild.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

// Both limits stop a damaged count before it sizes a loop or a range check. Counts are compared
// with them while still signed, so a negative one is refused, or taken as an empty list in
// ForItems, before the cast to uint64_t could make it huge.
constexpr int32_t kMaxLayers = 100000;
constexpr int32_t kMaxItems = 10000000;

// Copies the bit pattern instead of converting the number: the word 0x3F800000 gives 1.0, where a
// plain cast would give 1065353216.
float F32(const DataFileView& f, uint64_t at, const char* what) {
    const uint32_t bits = f.U32(at, what);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// The run-time fields are plain char*, so the const is dropped here, but the text still lies in
// the data file: holders must not write to it or free it. ShareOrCopy in LayerCopy.cpp relies on
// the address to tell such texts from copied ones.
char* TextIn(const DataFileView& f, uint32_t offset, const char* what) {
    return const_cast<char*>(f.Text(offset, what));
}

// The top byte is the alpha and the low 24 bits are the blend: 0x80FF0000 gives blend 0xFF0000 and
// alpha 128 / 255, about 0.5.
void SetColour(uint32_t colour, uint32_t& blend, float& alpha) {
    blend = colour & 0xFFFFFFu;
    alpha = float(colour >> 24) / 255.0f;
}

// One parameter of an effect while it is being read.
struct ParamBuild {
    // Entries are joined by this offset, not by comparing text, so equal names stored at two
    // offsets stay two parameters.
    uint32_t nameOffset;
    const char* name;
    int32_t type;
    // One of the two lists is filled, depending on the type: floats for type 1, texts for type 4.
    std::vector<float> floats;
    std::vector<const char*> texts;
};

// The match is case-sensitive and finds the extension anywhere in the text, not just at its end.
bool SkippedValue(const char* value) { return !value || std::strstr(value, ".png") || std::strstr(value, ".jpg"); }

void ColourValues(const char* text, std::vector<float>& out) {
    // A text without a leading "#" still adds four zeros, so a colour takes up four floats
    // whatever it holds.
    float v[4] = {0, 0, 0, 0};
    if (text[0] == '#') {
        // At most 13 hexadecimal characters after the "#".
        char hex[16] = {0};
        std::strncpy(hex, text + 1, 13);
        const unsigned long long n = std::strtoull(hex, nullptr, 16);
        // The lowest byte comes first: "#FF0080FF" gives 1.0, 128 / 255, 0.0 and 1.0. Digits above
        // the low eight have no effect.
        for (int k = 0; k < 4; ++k) v[k] = float((n >> (8 * k)) & 0xFF) / 255.0f;
    }
    out.insert(out.end(), v, v + 4);
}

// Reads the entries into ParamBuild lists first, because the number of parameters and of their
// values is known only after joining and skipping. The second pass then allocates arrays of the
// exact size. The caller has already checked that all 12 * count bytes are in the file.
CLayerEffectInfo* ReadEffect(const DataFileView& f, uint64_t at, const char* type, int32_t count) {
    // Held until it is whole: a damaged parameter throws part way through.
    auto info = std::make_unique<CLayerEffectInfo>();
    info->m_pType = ZVStrDup(type);
    std::vector<ParamBuild> params;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t e = at + 12ull * uint64_t(i);
        const int32_t fileType = f.I32(e, "layer effect parameter");
        const uint32_t nameOffset = f.U32(e + 4, "layer effect parameter");
        const char* value = f.Text(f.U32(e + 8, "layer effect parameter"), "layer effect parameter value");
        // A skipped entry does not end a run: entries of one name before and after it still join.
        // A parameter whose entries are all skipped does not appear at all.
        if (SkippedValue(value)) continue;
        int size = 0, perEntry = 0;
        const int runType = ConvertFileEffectParamType(fileType, &size, &perEntry);
        if (runType < 0) continue;
        // Entries of one parameter follow each other and share the name.
        if (params.empty() || params.back().nameOffset != nameOffset || params.back().type != runType) {
            // The name is looked up once per run, when its first usable entry is met.
            const char* name = f.Text(nameOffset, "layer effect parameter name");
            params.push_back({nameOffset, name, runType, {}, {}});
        }
        ParamBuild& p = params.back();
        // This tests the file's type because reals and colours share run-time type 1: a real adds
        // one float, a colour four. Text that is not a number reads as 0.
        if (fileType == 0)
            p.floats.push_back(float(std::strtod(value, nullptr)));
        else if (fileType == 1)
            ColourValues(value, p.floats);
        else
            p.texts.push_back(value);
    }
    info->m_paramCount = int32_t(params.size());
    if (!params.empty()) info->m_pParams = new CLayerEffectInfo::Param[params.size()];
    for (size_t i = 0; i < params.size(); ++i) {
        CLayerEffectInfo::Param& to = info->m_pParams[i];
        const ParamBuild& from = params[i];
        to.m_pName = from.name ? ZVStrDup(from.name) : nullptr;
        to.m_type = from.type;
        // Type 4 stores an array of string pointers, with each string duplicated so that the
        // effect info does not point into the file.
        if (from.type == 4) {
            to.m_count = int32_t(from.texts.size());
            auto* names = new char*[from.texts.size()];
            for (size_t k = 0; k < from.texts.size(); ++k) names[k] = ZVStrDup(from.texts[k]);
            to.m_pValues = names;
        } else {
            // Counts floats, not entries: two colour entries under one name give 8.
            to.m_count = int32_t(from.floats.size());
            auto* values = new uint8_t[from.floats.size() * sizeof(float)];
            std::memcpy(values, from.floats.data(), from.floats.size() * sizeof(float));
            to.m_pValues = values;
        }
    }
    return info.release();
}

// Ids are handed out in the order the records are read, from a counter shared by all rooms. Copies
// made by DuplicateRoomLayers keep these ids instead of drawing new ones.
void Add(CRoom* room, CLayer* layer, CLayerElementBase* e) {
    e->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, e, false);
}

// The items of one asset list: {count, offsets}; none for offset 0 or count <= 0.
template <typename Fn>
void ForItems(const DataFileView& f, uint32_t list, uint64_t itemSize, const char* what, Fn fn) {
    // An offset of 0 means the list is absent, so it must be tested before anything is read there.
    if (list == 0) return;
    const int32_t count = f.I32(list, what);
    if (count <= 0) return;
    if (count > kMaxItems) throw DataFileError(std::string(what) + " list holds too many items");
    // The whole offset table is checked before the first item is built. For a list at 1000 with 2
    // items it covers bytes 1004 to 1011. The sums are made in 64 bits, so an offset near the
    // 32-bit limit cannot wrap around.
    f.Require(uint64_t(list) + 4, uint64_t(count) * 4, what);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = f.U32(uint64_t(list) + 4 + 4ull * uint64_t(i), what);
        // Covers the fixed part of the item, so the field reads in fn stay in range. Texts the
        // item points to lie elsewhere and are checked when they are looked up.
        f.Require(at, itemSize, what);
        fn(uint64_t(at));
    }
}

// The layer's data starts with five list offsets, in the order tiles, sprites, sequences, particle
// systems, texts. Elements are added in that order, and those added before a damaged item stay
// with the layer.
void ReadAssets(const DataFileView& f, uint64_t p, CRoom* room, CLayer* layer) {
    uint32_t lists[5];
    for (int k = 0; k < 5; ++k) lists[k] = f.U32(p + 4ull * uint64_t(k), "layer asset lists");
    ForItems(f, lists[0], 48, "layer tile", [&](uint64_t a) {
        CLayerTileElement* t = CLayerManager::GetNewTileElement();
        t->m_visible = true;
        t->m_x = float(f.I32(a, "layer tile"));
        t->m_y = float(f.I32(a + 4, "layer tile"));
        t->m_index = f.I32(a + 8, "layer tile");
        t->m_xo = f.I32(a + 12, "layer tile");
        t->m_yo = f.I32(a + 16, "layer tile");
        t->m_w = f.I32(a + 20, "layer tile");
        t->m_h = f.I32(a + 24, "layer tile");
        // Bytes 28 to 35 of the tile record are not read, hence the jump from offset 24 to 36.
        t->m_xscale = F32(f, a + 36, "layer tile");
        t->m_yscale = F32(f, a + 40, "layer tile");
        SetColour(f.U32(a + 44, "layer tile"), t->m_blend, t->m_alpha);
        Add(room, layer, t);
    });
    ForItems(f, lists[1], 44, "layer sprite", [&](uint64_t a) {
        // Looked up before an element is taken: a bad name offset throws, and an element not yet
        // added to the layer would be lost. The lists below keep the same order.
        char* name = TextIn(f, f.U32(a, "layer sprite"), "layer sprite name");
        CLayerSpriteElement* s = CLayerManager::GetNewSpriteElement();
        s->m_pName = name;
        s->m_spriteIndex = f.I32(a + 4, "layer sprite");
        s->m_x = float(f.I32(a + 8, "layer sprite"));
        s->m_y = float(f.I32(a + 12, "layer sprite"));
        s->m_imageScaleX = F32(f, a + 16, "layer sprite");
        s->m_imageScaleY = F32(f, a + 20, "layer sprite");
        SetColour(f.U32(a + 24, "layer sprite"), s->m_imageBlend, s->m_imageAlpha);
        s->m_imageSpeed = F32(f, a + 28, "layer sprite");
        s->m_speedType = f.I32(a + 32, "layer sprite");
        s->m_imageIndex = F32(f, a + 36, "layer sprite");
        s->m_imageAngle = F32(f, a + 40, "layer sprite");
        Add(room, layer, s);
    });
    ForItems(f, lists[2], 44, "layer sequence", [&](uint64_t a) {
        char* name = TextIn(f, f.U32(a, "layer sequence"), "layer sequence name");
        CLayerSequenceElement* s = CLayerManager::GetNewSequenceElement();
        s->m_pName = name;
        s->m_sequenceIndex = f.I32(a + 4, "layer sequence");
        s->m_x = float(f.I32(a + 8, "layer sequence"));
        s->m_y = float(f.I32(a + 12, "layer sequence"));
        s->m_xscale = F32(f, a + 16, "layer sequence");
        s->m_yscale = F32(f, a + 20, "layer sequence");
        SetColour(f.U32(a + 24, "layer sequence"), s->m_blend, s->m_alpha);
        s->m_speed = F32(f, a + 28, "layer sequence");
        s->m_speedType = f.I32(a + 32, "layer sequence");
        s->m_headPosition = F32(f, a + 36, "layer sequence");
        s->m_angle = F32(f, a + 40, "layer sequence");
        Add(room, layer, s);
    });
    ForItems(f, lists[3], 36, "layer particle system", [&](uint64_t a) {
        char* name = TextIn(f, f.U32(a, "layer particle system"), "layer particle system name");
        CLayerParticleElement* s = CLayerManager::GetNewParticleElement();
        s->m_pName = name;
        s->m_systemID = f.I32(a + 4, "layer particle system");
        s->m_assetIndex = f.I32(a + 8, "layer particle system");
        s->m_x = float(f.I32(a + 12, "layer particle system"));
        s->m_y = float(f.I32(a + 16, "layer particle system"));
        s->m_xscale = F32(f, a + 20, "layer particle system");
        s->m_yscale = F32(f, a + 24, "layer particle system");
        SetColour(f.U32(a + 28, "layer particle system"), s->m_blend, s->m_alpha);
        s->m_angle = F32(f, a + 32, "layer particle system");
        Add(room, layer, s);
    });
    ForItems(f, lists[4], 80, "layer text", [&](uint64_t a) {
        char* name = TextIn(f, f.U32(a, "layer text"), "layer text name");
        // Both strings are resolved before the element is taken, although the text offset stands
        // at byte 40 of the record.
        char* text = TextIn(f, f.U32(a + 40, "layer text"), "layer text text");
        CLayerTextElement* t = CLayerManager::GetNewTextElement();
        t->m_pName = name;
        t->m_x = float(f.I32(a + 4, "layer text"));
        t->m_y = float(f.I32(a + 8, "layer text"));
        t->m_fontIndex = f.I32(a + 12, "layer text");
        t->m_xscale = F32(f, a + 16, "layer text");
        t->m_yscale = F32(f, a + 20, "layer text");
        t->m_angle = F32(f, a + 24, "layer text");
        SetColour(f.U32(a + 28, "layer text"), t->m_blend, t->m_alpha);
        t->m_xorigin = F32(f, a + 32, "layer text");
        t->m_yorigin = F32(f, a + 36, "layer text");
        t->m_pText = text;
        // Two alignments share this word: 0x0201 gives m_halign 1 and m_valign 2.
        const uint32_t align = f.U32(a + 44, "layer text");
        t->m_halign = uint8_t(align & 0xFF);
        t->m_valign = uint8_t((align >> 8) & 0xFF);
        t->m_charSpacing = F32(f, a + 48, "layer text");
        t->m_lineSpacing = F32(f, a + 52, "layer text");
        t->m_paragraphSpacing = F32(f, a + 56, "layer text");
        t->m_frameWidth = F32(f, a + 60, "layer text");
        t->m_frameHeight = F32(f, a + 64, "layer text");
        t->m_wrap = f.I32(a + 68, "layer text") != 0;
        t->m_wrapMode = f.I32(a + 72, "layer text");
        t->m_originAnchor = f.I32(a + 76, "layer text");
        Add(room, layer, t);
    });
}

// Walks coded cells without writing them, so that a later decode of the
// run-time copy stays inside the file: throws when the file ends first.
void CheckCodedCells(const DataFileView& f, uint64_t at, int64_t cells) {
    // Follows the same coding as DecodeTileMap, so the two must change together. For 10 cells,
    // 0x83 and one word make 4 cells in 5 bytes, then 0x06 and six words make the other 6 in 25
    // bytes.
    int64_t made = 0;
    uint64_t p = at;
    while (made < cells) {
        f.Require(p, 1, "tilemap cells");
        const uint8_t c = f.base()[p];
        if (c & 0x80) {
            f.Require(p + 1, 4, "tilemap cells");
            // The last run may go past the wanted number of cells; that is accepted here, and
            // DecodeTileMap drops the surplus.
            made += (c & 0x7F) + 1;
            p += 5;
        } else {
            f.Require(p + 1, 4ull * c, "tilemap cells");
            made += c;
            // A control byte of 0 adds no cells but still moves one byte on, so the walk ends at
            // the latest at the end of the file.
            p += 1 + 4ull * c;
        }
    }
}

void ReadLayer(const DataFileView& f, uint64_t r, CRoom* room) {
    // The name is checked before a layer is taken from the pool: a layer taken
    // and not yet in the room would be lost when a damaged record throws.
    char* name = TextIn(f, f.U32(r, "layer"), "layer name");
    CLayer* layer = CLayerManager::m_LayerPool.Get();
    layer->m_pName = name;
    layer->m_id = f.I32(r + 4, "layer");
    const int32_t type = f.I32(r + 8, "layer");
    layer->m_depth = f.I32(r + 12, "layer");
    // From here the room holds the layer, so a damaged record frees it with the room.
    CLayerManager::InsertLayerIntoActiveList(room, layer);
    // Keeps the watermark at the highest layer id read so far; a lower id leaves it as it is.
    if (layer->m_id > CLayerManager::m_LayerIDWatermark) CLayerManager::m_LayerIDWatermark = layer->m_id;
    layer->m_xoffset = F32(f, r + 16, "layer");
    layer->m_yoffset = F32(f, r + 20, "layer");
    layer->m_hspeed = F32(f, r + 24, "layer");
    layer->m_vspeed = F32(f, r + 28, "layer");
    layer->m_visible = f.I32(r + 32, "layer") != 0;
    layer->m_effectEnabled = layer->m_effectApplied = f.I32(r + 36, "layer") != 0;
    const char* effectType = f.Text(f.U32(r + 40, "layer"), "layer effect type");
    const int32_t params = f.I32(r + 44, "layer");
    if (params < 0 || params > kMaxItems) throw DataFileError("layer effect parameter count is out of range");
    // Checked even when there is no effect type, because the type's own data follows the
    // parameters either way.
    f.Require(r + 48, 12ull * uint64_t(params), "layer effect parameters");
    if (effectType) layer->m_pEffectInfo = ReadEffect(f, r + 48, effectType, params);
    // With 2 parameters the type's data starts at r + 72.
    const uint64_t p = r + 48 + 12ull * uint64_t(params);
    switch (type) {
        case 1: {
            // Ten fields of 4 bytes. Checking them together, before the element and its background
            // are made, means no read below can throw while they are still outside the layer.
            f.Require(p, 40, "background layer");
            CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
            auto* b = new CBackKT2();
            e->m_pBackground = b;
            b->m_visible = f.I32(p, "background layer") != 0;
            b->m_foreground = f.I32(p + 4, "background layer") != 0;
            b->m_index = f.I32(p + 8, "background layer");
            b->m_htiled = f.I32(p + 12, "background layer") != 0;
            b->m_vtiled = f.I32(p + 16, "background layer") != 0;
            b->m_stretch = f.I32(p + 20, "background layer") != 0;
            SetColour(f.U32(p + 24, "background layer"), b->m_blend, b->m_alpha);
            b->m_imageIndex = F32(f, p + 28, "background layer");
            b->m_imageSpeed = F32(f, p + 32, "background layer");
            b->m_speedType = f.I32(p + 36, "background layer");
            e->m_pName = layer->m_pName;  // found by the layer's name
            Add(room, layer, e);
            break;
        }
        case 2: {
            const int32_t count = f.I32(p, "instance layer");
            if (count < 0 || count > kMaxItems) throw DataFileError("instance layer count is out of range");
            // With all ids checked here, the loop cannot fail between taking an element and adding
            // it.
            f.Require(p + 4, 4ull * uint64_t(count), "instance layer");
            for (int32_t i = 0; i < count; ++i) {
                CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
                e->m_instanceID = f.I32(p + 4 + 4ull * uint64_t(i), "instance layer");
                Add(room, layer, e);
            }
            break;
        }
        case 3:
            ReadAssets(f, p, room, layer);
            break;
        case 4: {
            const int32_t tileset = f.I32(p, "tilemap layer");
            const int32_t width = f.I32(p + 4, "tilemap layer");
            const int32_t height = f.I32(p + 8, "tilemap layer");
            // No tileset means no tilemap element; the layer itself stays in the room.
            if (tileset < 0) break;
            if (width < 0 || height < 0) throw DataFileError("tilemap layer has a negative size");
            // Multiplied in 64 bits: 50000 * 50000 is 2500000000, which would overflow an int32_t
            // and is refused below. The limit also lets CopyElement pass the cell count on as an
            // int.
            const int64_t cells = int64_t(width) * int64_t(height);
            if (cells > INT32_MAX) throw DataFileError("tilemap layer is too large");
            CheckCodedCells(f, p + 12, cells);
            CLayerTilemapElement* e = CLayerManager::GetNewTilemapElement();
            e->m_backgroundIndex = tileset;
            e->m_mapWidth = width;
            e->m_mapHeight = height;
            // These are still the coded bytes, not width * height cells, so they must not be
            // indexed. CopyElement expands them when the room is copied.
            e->m_pTiles = reinterpret_cast<uint32_t*>(f.base() + p + 12);
            e->m_pName = layer->m_pName;
            Add(room, layer, e);
            break;
        }
        case 6:
            // This type adds no elements; it just changes the effect info read above, which is
            // null when the record names no effect.
            if (layer->m_pEffectInfo) layer->m_pEffectInfo->m_singleLayerOnly = false;
            break;
        default:
            break;
    }
}

}  // namespace

int DecodeTileMap(const uint8_t* data, const uint8_t* end, uint32_t* out, int expected) {
    int64_t made = 0;
    const uint8_t* p = data;
    // Cells follow one-byte controls and so can start at any address; memcpy reads them without
    // needing alignment.
    auto word = [](const uint8_t* at) {
        uint32_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    // Null data skips the loop and leaves every cell to the zero fill below.
    while (made < expected && p && p < end) {
        const uint8_t c = *p++;
        if (c & 0x80) {
            if (end - p < 4) break;
            const uint32_t w = word(p);
            p += 4;
            const int64_t run = (c & 0x7F) + 1;
            // made counts on past expected while the writes stop there: with expected 5, a run of
            // 8 writes five cells and returns 8.
            for (int64_t i = 0; i < run; ++i, ++made)
                if (made < expected) out[made] = w;
        } else {
            for (int i = 0; i < c; ++i, ++made) {
                if (end - p < 4) {
                    // A cut-off cell ends the inner loop; moving p to the end stops the outer one
                    // too, so stray bytes are not taken for a control byte.
                    p = end;
                    break;
                }
                if (made < expected) out[made] = word(p);
                p += 4;
            }
        }
    }
    for (int64_t i = made; i < expected; ++i) out[i] = 0;
    if (made != expected)
        dbg_csol.Output("size mismatch got %d expected %d - sz=%d\n", int(made), expected, int(expected - made));
    return int(made);
}

// Either output pointer may be null. For an unknown type both outputs are set to 0, and ReadEffect
// drops the entry on the -1.
int ConvertFileEffectParamType(int fileType, int* valueSize, int* valuesPerEntry) {
    int size = 0, per = 0, type = -1;
    switch (fileType) {
        case 0:
            type = 1, size = 4, per = 1;
            break;
        case 1:
            type = 1, size = 4, per = 4;
            break;
        case 2:
            type = 4, size = int(sizeof(char*)), per = 1;
            break;
        default:
            break;
    }
    if (valueSize) *valueSize = size;
    if (valuesPerEntry) *valuesPerEntry = per;
    return type;
}

// A layer data offset of 0 leaves the room untouched. The offset table is checked as a whole, then
// each record's 48-byte head before ReadLayer, which checks the parts of variable length itself.
// If a record throws, the layers already inserted remain in the room.
void CLayerManager::BuildRoomLayers(CRoom* room, const DataFileView& file, uint32_t layerData) {
    if (!room || layerData == 0) return;
    Init();
    const int32_t count = file.I32(layerData, "room layer list");
    if (count < 0 || count > kMaxLayers) throw DataFileError("room layer list count is out of range");
    file.Require(uint64_t(layerData) + 4, 4ull * uint64_t(count), "room layer list");
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t r = file.U32(uint64_t(layerData) + 4 + 4ull * uint64_t(i), "room layer list");
        file.Require(r, 48, "room layer");
        ReadLayer(file, r, room);
    }
}
