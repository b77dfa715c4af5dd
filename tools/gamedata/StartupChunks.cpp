// Writers of the start-up chunks.
#include "tools/gamedata/StartupChunks.h"

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {}  // namespace

// Writes each start-up table as one chunk, opened and closed by the same function. The flat tables
// are a run of words and string offsets, while textures, page entries and code first write a list
// of label offsets and then place each label at its record. WriteTpag can also hand its labels
// out, which lets other chunks point at single page entries; it has to run before a writer that
// takes those labels.
void WriteOptn(GameDataWriter& w, const OptionsChunk& o) {
    w.beginChunk("OPTN");
    w.i32(-1);  // new layout
    w.i32(o.layoutVersion);
    w.u64(o.flags);
    w.u32(0);
    w.u32(o.windowColour);
    w.zeros(9 * 4);
    // This counts pairs, not offsets: two constants write 2 and then four string offsets.
    w.u32(static_cast<uint32_t>(o.constants.size()));
    for (const auto& c : o.constants) {
        w.stringOffset(c.first);
        w.stringOffset(c.second);
    }
    w.endChunk();
}

void WriteLang(GameDataWriter& w, const std::vector<std::string>& keys, const std::vector<LanguageEntry>& languages) {
    w.beginChunk("LANG");
    w.u32(1);
    w.u32(static_cast<uint32_t>(languages.size()));
    w.u32(static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) w.stringOffsetOrZero(k);
    for (const auto& l : languages) {
        w.stringOffsetOrZero(l.name);
        w.stringOffsetOrZero(l.region);
        // The loop runs over the keys, not the language's strings, because no count is stored per
        // language. With 3 keys and one string, two empty texts fill the row; strings beyond the
        // last key are dropped.
        for (size_t i = 0; i < keys.size(); ++i)
            w.stringOffsetOrZero(i < l.strings.size() ? l.strings[i] : std::string());
    }
    w.endChunk();
}

void WriteFeat(GameDataWriter& w, const std::vector<std::string>& names) {
    w.beginChunk("FEAT");
    w.u32(static_cast<uint32_t>(names.size()));
    for (const auto& n : names) w.stringOffsetOrZero(n);
    w.endChunk();
}

void WriteScriptList(GameDataWriter& w, const char* tag, const std::vector<int32_t>& ids) {
    w.beginChunk(tag);
    w.u32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) w.i32(id);
    w.endChunk();
}

void WriteTxtr(GameDataWriter& w, const std::vector<TextureRecord>& textures) {
    w.beginChunk("TXTR");
    w.u32(static_cast<uint32_t>(textures.size()));
    // Each texture has two labels, one for its record and one for its image, so a record can refer
    // to bytes that are written later.
    std::vector<Label> records, images;
    for (size_t i = 0; i < textures.size(); ++i) {
        records.push_back(w.newLabel());
        images.push_back(w.newLabel());
        w.offset(records.back());
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        const TextureRecord& t = textures[i];
        w.place(records[i]);
        w.u32(t.flags);
        w.u32(t.mipCount);
        w.u32(static_cast<uint32_t>(t.data.size()));
        w.u32(t.width);
        w.u32(t.height);
        w.u32(t.group);
        // A texture without data gets offset 0, and the image loop below skips it by the same
        // test, so its image label is neither referred to nor placed.
        if (t.data.empty())
            w.u32(0);
        else
            w.offset(images[i]);
    }
    // The images come after all the records, which keeps the 28-byte records in one unbroken run.
    for (size_t i = 0; i < textures.size(); ++i) {
        if (textures[i].data.empty()) continue;
        w.align(4);
        w.place(images[i]);
        w.bytes(textures[i].data.data(), textures[i].data.size());
    }
    w.endChunk();
}

void WriteTpag(GameDataWriter& w, const std::vector<TexturePageEntry>& pages, std::vector<Label>* entryLabels) {
    w.beginChunk("TPAG");
    w.u32(static_cast<uint32_t>(pages.size()));
    std::vector<Label> labels;
    for (size_t i = 0; i < pages.size(); ++i) {
        labels.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePageEntry& p = pages[i];
        w.place(labels[i]);
        // The order of this list is the order in the file. Eleven 16-bit values make 22 bytes with
        // no padding, so the entries lie 22 bytes apart.
        for (int16_t v : {p.x, p.y, p.w, p.h, p.xOffset, p.yOffset, p.cropWidth, p.cropHeight, p.originalWidth,
                          p.originalHeight, p.texture})
            w.u16(static_cast<uint16_t>(v));
    }
    if (entryLabels) *entryLabels = labels;
    w.endChunk();
}

void WriteVari(GameDataWriter& w, int32_t globals, int32_t instances, int32_t locals,
               const std::vector<VariableRecord>& variables) {
    w.beginChunk("VARI");
    w.i32(globals);
    w.i32(instances);
    w.i32(locals);
    // No record count is written, unlike in the function chunk; the number of 20-byte records
    // follows from the chunk's length.
    for (const auto& v : variables) {
        w.stringOffsetOrZero(v.name);
        w.i32(v.instanceKind);
        w.i32(v.id);
        w.u32(0);  // no uses
        w.u32(0);
    }
    w.endChunk();
}

void WriteFunc(GameDataWriter& w, const std::vector<std::string>& names) {
    w.beginChunk("FUNC");
    w.u32(static_cast<uint32_t>(names.size()));
    // Every function takes three words, its name and two zeros, so the records are 12 bytes apart.
    for (const auto& n : names) {
        w.stringOffsetOrZero(n);
        w.u32(0);  // no uses
        w.u32(0);
    }
    w.u32(0);  // no local-variable tables
    w.endChunk();
}

void WriteCode(GameDataWriter& w, const std::vector<CodeEntry>& entries) {
    w.beginChunk("CODE");
    w.u32(static_cast<uint32_t>(entries.size()));
    std::vector<Label> labels, code;
    for (size_t i = 0; i < entries.size(); ++i) {
        labels.push_back(w.newLabel());
        code.push_back(w.newLabel());
        w.offset(labels.back());
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        w.place(labels[i]);
        w.stringOffsetOrZero(entries[i].name);
        // The size is that of the bytecode alone; the padding written after it is not included.
        w.u32(static_cast<uint32_t>(entries[i].bytecode.size()));
        w.u32(0);
        w.u32(8);  // word 3: the bytecode follows at word 5, 8 bytes on
        w.u32(0);  // word 4: own bytecode
        w.bytes(entries[i].bytecode.data(), entries[i].bytecode.size());
        w.align(4);
    }
    w.endChunk();
}

}  // namespace gamedata
