// Writers of the sound chunks and of audio group files.
#include "tools/gamedata/SoundChunks.h"

#include <cstring>

#include "tools/gamedata/GameDataWriter.h"

namespace gamedata {

namespace {

// A list of offsets, one per item (0 for the items `empty` marks), and the labels of the rest.
template <typename Item, typename IsEmpty>
std::vector<Label> writeOffsetList(GameDataWriter& w, const std::vector<Item>& items, IsEmpty isEmpty) {
    w.u32(uint32_t(items.size()));
    // An empty item keeps a default label that never stands for a position. Callers must therefore
    // skip the same items, by the same test, before they place a label; the list keeps one slot
    // per item, so index i means the same in both.
    std::vector<Label> labels(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (isEmpty(items[i])) {
            w.u32(0);
            continue;
        }
        labels[i] = w.newLabel();
        w.offset(labels[i]);
    }
    return labels;
}

// Entries are stored as a length word and then the bytes, each starting on a 4-byte boundary. The
// length leaves out the padding.
void writeEntries(GameDataWriter& w, const std::vector<AudioData>& entries) {
    const std::vector<Label> labels = writeOffsetList(w, entries, [](const AudioData& d) { return d.empty(); });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty()) continue;
        w.align(4);
        w.place(labels[i]);
        w.u32(uint32_t(entries[i].size()));
        w.bytes(entries[i].data(), entries[i].size());
    }
}

// The four bytes at `at` must already exist in the vector, since nothing is grown here. Copying
// them also spares the offset from having to be aligned.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

}  // namespace

void writeSoundChunk(GameDataWriter& w, const std::vector<SoundAsset>& sounds) {
    w.beginChunk("SOND");
    const std::vector<Label> labels = writeOffsetList(w, sounds, [](const SoundAsset& s) { return s.empty; });
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundAsset& s = sounds[i];
        if (s.empty) continue;
        w.place(labels[i]);
        w.stringOffset(s.name);
        w.i32(s.kind);
        w.u32(0);
        // The file name is written for kind 100 alone; other kinds keep the word as 0, so the
        // fields after it stay in place.
        if (s.kind == 100)
            w.stringOffset(s.file);
        else
            w.u32(0);
        w.u32(0);
        w.f32(s.gain);
        w.f32(0.0f);
        w.i32(s.group);
        w.i32(s.dataIndex);
        w.f32(s.duration);
    }
    w.endChunk();
}

void writeAudioGroupChunk(GameDataWriter& w, const std::vector<AudioGroupRecord>& groups) {
    w.beginChunk("AGRP");
    const std::vector<Label> labels = writeOffsetList(w, groups, [](const AudioGroupRecord& g) { return g.empty; });
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].empty) continue;
        w.place(labels[i]);
        w.stringOffset(groups[i].name);
        if (groups[i].file.empty())
            w.u32(0);
        else
            w.stringOffset(groups[i].file);
    }
    w.endChunk();
}

void writeAudioDataChunk(GameDataWriter& w, const std::vector<AudioData>& entries) {
    w.beginChunk("AUDO");
    writeEntries(w, entries);
    w.endChunk();
}

// Positions are plain offsets into the growing vector. For a 3-byte entry and an empty one, the
// header and list take 16 + 4 + 8 = 28 bytes; the first offset is 28, its bytes start at 32, the
// second offset stays 0, and the file ends at 35.
std::vector<uint8_t> buildAudioGroupFile(const std::vector<AudioData>& entries) {
    constexpr size_t kListStart = 16;
    std::vector<uint8_t> out(kListStart + 4 + 4 * entries.size(), 0);
    std::memcpy(out.data() + 8, "AUDO", 4);
    putU32(out, kListStart, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty()) continue;
        while (out.size() % 4 != 0) out.push_back(0);
        putU32(out, kListStart + 4 + 4 * i, uint32_t(out.size()));
        // The entry's start is kept as an index because the resize may move the buffer.
        const size_t at = out.size();
        out.resize(at + 4 + entries[i].size());
        putU32(out, at, uint32_t(entries[i].size()));
        std::memcpy(out.data() + at + 4, entries[i].data(), entries[i].size());
    }
    // The list's size is known only once the last entry is in; in the example above it is 35 - 16
    // = 19.
    putU32(out, 12, uint32_t(out.size() - kListStart));
    return out;
}

}  // namespace gamedata
