// Forgiving UTF-8 helpers: decode, encode, count, compare and search
// zero-terminated text by characters without validating it.
#pragma once

#include <cstdint>

uint32_t utf8_extract_char(const char** text);
uint32_t utf8_get_char(const char* text);
const char* utf8_next_char(const char** text);
int utf8_char_size(const char* text);
int utf8_char_size(uint32_t codepoint);
void utf8_add_char(char** out, uint32_t codepoint);
int utf8_set_char(char* out, uint32_t codepoint);
int utf8_strlen(const char* text);
void utf8_strcpy(char* dest, const char* text);
int utf8_strcmp(const char* a, const char* b);
int utf8_stricmp(const char* a, const char* b);
int utf8_strncmp(const char* a, const char* b, int n);
const char* utf8_strstr(const char* haystack, const char* needle);
const char* utf8_strrchr(const char* text, int c1, int c2);
bool utf8_is_space(const char* text);
