// Language tables.
#include "runtime/run/startup/Language.h"

#include <cstring>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/DataFileView.h"

// Holds the game's translated strings and picks the language in use. Language_Load fills the
// vectors below and then publishes pointers to them through the static members, so those pointers
// are good only until the next load or Clear. SetActiveLanguage and GetActiveLanguage work on an
// index into the published tables, with -1 when none are loaded.
int CLangMan::m_NumLanguages = 0;
int CLangMan::m_NumStrings = 0;
const char** CLangMan::m_StringIDs = nullptr;
CLangMan::Language* CLangMan::m_pLanguages = nullptr;
int CLangMan::m_nActiveLanguage = -1;

namespace {

std::vector<const char*> g_keys;
std::vector<CLangMan::Language> g_languages;
std::vector<std::vector<const char*>> g_strings;

// A null matches nothing, not even another null.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

char* Copy(const char* s) {
    const size_t n = std::strlen(s) + 1;
    char* p = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(p, s, n);
    return p;
}

}  // namespace

// The pointers are dropped together with the vectors they refer to.
void CLangMan::Clear() {
    g_keys.clear();
    g_languages.clear();
    g_strings.clear();
    m_NumLanguages = m_NumStrings = 0;
    m_StringIDs = nullptr;
    m_pLanguages = nullptr;
    m_nActiveLanguage = -1;
}

void CLangMan::Language_Load(const ChunkView& chunk) {
    // Clearing first means that an empty or refused chunk leaves no language active.
    Clear();
    const int32_t languages = static_cast<int32_t>(chunk.Word(1, "language count"));
    const int32_t strings = static_cast<int32_t>(chunk.Word(2, "string count"));
    if (languages <= 0 || strings <= 0) return;
    const uint64_t L = static_cast<uint64_t>(languages), S = static_cast<uint64_t>(strings);
    // Every table must fit in the chunk before anything is allocated.
    chunk.Require(12, (S + L * (S + 2)) * 4, "language tables");
    const DataFileView& f = chunk.file();
    g_keys.resize(S);
    for (uint32_t i = 0; i < S; ++i) g_keys[i] = f.Text(chunk.Word(3 + i), "string key");
    g_languages.resize(L);
    // Sized in full before the loop, so the addresses stored in lang.strings stay valid.
    g_strings.resize(L);
    uint32_t word = static_cast<uint32_t>(3 + S);
    for (uint32_t l = 0; l < L; ++l) {
        Language& lang = g_languages[l];
        lang.name = f.Text(chunk.Word(word++), "language name");
        lang.region = f.Text(chunk.Word(word++), "language region");
        g_strings[l].resize(S);
        for (uint32_t i = 0; i < S; ++i) g_strings[l][i] = f.Text(chunk.Word(word++), "language string");
        lang.strings = g_strings[l].data();
    }
    // Published only once every text has been read, so a load that throws leaves the counts at 0.
    m_NumLanguages = languages;
    m_NumStrings = strings;
    m_StringIDs = g_keys.data();
    m_pLanguages = g_languages.data();
    m_nActiveLanguage = 0;
}

void CLangMan::SetActiveLanguage(const char* name, const char* region) {
    if (!name || !region || m_NumLanguages <= 0) return;
    int fallback = -1;
    for (int i = 0; i < m_NumLanguages; ++i) {
        const Language& l = m_pLanguages[i];
        if (!Same(l.name, name)) continue;
        if (Same(l.region, region)) {
            m_nActiveLanguage = i;
            return;
        }
        const bool emptyRegion = !l.region || l.region[0] == 0;
        // The first match by name is kept unless a later one has no region. Asking for en/AU among
        // en/US, en/(empty) and en/GB picks the second.
        if (fallback < 0 || emptyRegion) fallback = i;
    }
    // An unknown name selects the first language.
    m_nActiveLanguage = fallback >= 0 ? fallback : 0;
}

void CLangMan::GetActiveLanguage(char** name, char** region) {
    if (!name || !region) return;
    if (m_nActiveLanguage < 0 || m_nActiveLanguage >= m_NumLanguages) {
        *name = nullptr;
        *region = nullptr;
        return;
    }
    // A missing name or region is returned as an empty string; nulls are kept for having no active
    // language.
    const Language& l = m_pLanguages[m_nActiveLanguage];
    *name = Copy(l.name ? l.name : "");
    *region = Copy(l.region ? l.region : "");
}
