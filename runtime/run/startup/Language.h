// The language tables of the "LANG" chunk and the active language.
#pragma once

class ChunkView;

class CLangMan {
public:
    struct Language {
        const char* name;
        const char* region;
        const char** strings;  // m_NumStrings texts
    };
    static int m_NumLanguages;
    static int m_NumStrings;
    static const char** m_StringIDs;
    static Language* m_pLanguages;
    static int m_nActiveLanguage;

    static void Language_Load(const ChunkView& chunk);
    static void SetActiveLanguage(const char* name, const char* region);
    // New copies (memory manager) of the active language's name and region, or nulls.
    static void GetActiveLanguage(char** name, char** region);
    static void Clear();
};
