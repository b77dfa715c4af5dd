// The high-score table and its file.
#include "runtime/data/HighScore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/LoadSave.h"

// Keeps the scores in one fixed array whose entries own their names, and moves them between memory
// and a small binary file. HighScore_LoadFromMemory fills the array from bytes, HighScore_Add
// inserts by score and raises g_HighScore_Changed, and FINALIZE_Score writes the file only while
// that flag is up. Callers count positions from 1 and the array from 0; the accessors convert.
const char* const HighScore_Nobody = "<nobody>";
bool g_HighScore_Changed = false;

namespace {

constexpr char kFileName[] = "hiscore.dat";
// Fills a name up to a multiple of four bytes; the loader steps over it unchecked.
constexpr uint8_t kPad = 0xF0;

struct Entry {
    char* name = nullptr;  // owned; null while the entry is HighScore_Nobody
    int32_t score = 0;
    const char* Name() const { return name ? name : HighScore_Nobody; }
};

Entry g_hiScores[kHighScoreCount];

// The source needs no terminator, as names in the file have none; the copy gets one and belongs to
// the caller.
char* CopyName(const char* name, size_t length) {
    if (length > kHighScoreMaxName) length = kHighScoreMaxName;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    if (length) std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

char* CopyName(const char* name) { return CopyName(name ? name : "", name ? std::strlen(name) : 0); }

void SetName(Entry& e, char* name) {
    MemoryManager::Free(e.name);
    e.name = name;
}

bool InTable(int position) { return position >= 1 && position <= kHighScoreCount; }

// Joins the bytes lowest first, so neither alignment nor the machine's byte order matters.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

namespace HighScore {

int newind = -1;

void GetAll(int position, const char** name, int* score) {
    if (name) *name = GetName(position);
    if (score) *score = GetScore(position);
}

// The pointer belongs to the table and lasts until its entry is replaced, cleared or pushed out.
const char* GetName(int position) { return InTable(position) ? g_hiScores[position - 1].Name() : HighScore_Nobody; }

int GetScore(int position) { return InTable(position) ? g_hiScores[position - 1].score : 0; }

void SetAll(int position, const char* name, int score) {
    if (!InTable(position)) return;
    Entry& e = g_hiScores[position - 1];
    // The copy is made before SetName frees the old name, so a name got from this same entry may
    // be passed in.
    SetName(e, CopyName(name));
    e.score = score;
}

}  // namespace HighScore

void INITIALIZE_Score() { HighScore_Clear(); }

void HighScore_Clear() {
    for (Entry& e : g_hiScores) {
        SetName(e, nullptr);
        e.score = 0;
    }
}

void HighScore_Add(const char* name, int score) {
    // With scores 90, 70, 70, 50 a new 70 stops at index 3, behind its equals.
    int at = 0;
    while (at < kHighScoreCount && g_hiScores[at].score >= score) ++at;
    if (at == kHighScoreCount) return;
    MemoryManager::Free(g_hiScores[kHighScoreCount - 1].name);
    // Copies pointers, so each name's ownership moves down with its entry, and the last name had
    // to be freed first. Afterwards g_hiScores[at] still holds a pointer that the next entry owns,
    // which is why the new name is assigned directly: SetName would free it.
    for (int i = kHighScoreCount - 1; i > at; --i) g_hiScores[i] = g_hiScores[i - 1];
    g_hiScores[at].name = CopyName(name);
    g_hiScores[at].score = score;
    HighScore::newind = at;
    g_HighScore_Changed = true;
}

int HighScore_Value(int position) { return HighScore::GetScore(position); }
const char* HighScore_Name(int position) { return HighScore::GetName(position); }
void HighScore_Show(int) {}

void HighScore_LoadFromMemory(const uint8_t* data, uint32_t size) {
    // The size test comes first because the signature and the stored total take eight bytes.
    if (data && size >= 8 && std::memcmp(data, "HISC", 4) == 0 && size >= ReadU32(data + 4)) {
        uint32_t at = 8;
        for (Entry& e : g_hiScores) {
            if (size - at < 4) break;
            const uint32_t length = ReadU32(data + at);
            if (length > kHighScoreMaxName) break;
            // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. The length limit above
            // keeps the sum from overflowing.
            const uint32_t padded = (length + 3u) & ~3u;
            // The whole record (length, name, padding, score) must lie in the file.
            if (size - at - 4 < padded + 4) break;
            SetName(e, CopyName(reinterpret_cast<const char*>(data + at + 4), length));
            e.score = static_cast<int32_t>(ReadU32(data + at + 4 + padded));
            at += 4 + padded + 4;
        }
    }
    g_HighScore_Changed = false;
}

void HighScore_InitLoad() {
    uint32_t size = 0;
    uint8_t* data = LoadSave::ReadSaveFile(kFileName, &size);
    HighScore_LoadFromMemory(data, size);
    MemoryManager::Free(data);
}

void FINALIZE_Score() {
    if (!g_HighScore_Changed) return;
    g_HighScore_Changed = false;
    // The four zeros hold the place of the total size, filled in once the records are laid out.
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const Entry& e : g_hiScores) {
        const char* name = e.Name();
        const auto length = static_cast<uint32_t>(strnlen(name, kHighScoreMaxName));
        PutU32(out, length);
        out.insert(out.end(), name, name + length);
        while (out.size() % 4) out.push_back(kPad);
        PutU32(out, static_cast<uint32_t>(e.score));
    }
    const auto total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(total >> (8 * i));
    // Written beside the old file and renamed over it, so that a failure on the
    // way leaves the previous table whole. Failures stay silent.
    const std::string path = LoadSave::_GetSaveFileName(kFileName);
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is called first so that the file is closed even after a short write; it can also
    // report a failed flush.
    if (std::fclose(f) == 0 && written) {
        std::rename(temp.c_str(), path.c_str());
    } else {
        std::remove(temp.c_str());
    }
}
