// Characters of UTF-8 texts as the string built-ins count them: every byte
// that does not continue a sequence starts a character. The text scripts
// search and cut their texts by bytes (their separators are all ASCII) and
// report positions in characters through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovarin::text {

// A position or count read from a script value, as a whole number held
// within reach of any text (not a number gives 0).
inline int WholePosition(double v) {
    constexpr double kReach = 1e9;
    if (!(v == v)) return 0;
    return static_cast<int>(v < -kReach ? -kReach : v > kReach ? kReach : v);
}

inline bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The characters of `text` (of its first `bytes` bytes when given).
inline int CharacterCount(std::string_view text, size_t bytes = std::string_view::npos) {
    if (bytes > text.size()) bytes = text.size();
    int count = 0;
    for (size_t i = 0; i < bytes; ++i) count += StartsCharacter(text[i]) ? 1 : 0;
    return count;
}

// The byte at which character `index` (0-based) starts; the text's size
// for an index at or past its end, 0 for a negative one.
inline size_t ByteOfCharacter(std::string_view text, int index) {
    if (index <= 0) return 0;
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!StartsCharacter(text[i])) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

// `string_copy` on characters: `count` characters from the 1-based
// position (below 1 counts as 1); "" past the end or for a count of 0 or less.
inline std::string_view CopyCharacters(std::string_view text, int position, int count) {
    if (count <= 0) return {};
    const size_t from = ByteOfCharacter(text, position < 1 ? 0 : position - 1);
    if (from >= text.size()) return {};
    const std::string_view rest = text.substr(from);
    return rest.substr(0, ByteOfCharacter(rest, count));
}

// A text's characters as code points, with the byte at which each starts
// (`starts` has one entry more: the text's size). Bytes before the first
// character (stray continuation bytes) belong to it; a malformed sequence
// decodes to something and never takes the next character's bytes.
struct DecodedText {
    std::vector<uint32_t> codes;
    std::vector<size_t> starts;
};

// Fills `out` (whose storage is kept, so that a caller decoding many texts
// reuses it).
inline void DecodeCharacters(std::string_view text, DecodedText& out) {
    constexpr uint32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr uint32_t kContinuationBits = 0x3F;
    out.codes.clear();
    out.starts.clear();
    out.codes.reserve(text.size());
    out.starts.reserve(text.size() + 1);
    size_t i = 0;
    while (i < text.size() && !StartsCharacter(text[i])) ++i;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead & 0xF8) == 0xF0 ? 4 : (lead & 0x20) ? 3 : 2;
        uint32_t code = lead & kLeadBits[length];
        size_t next = i + 1;
        for (int k = 1; k < length && next < text.size() && !StartsCharacter(text[next]); ++k, ++next)
            code = (code << 6) | (static_cast<unsigned char>(text[next]) & kContinuationBits);
        while (next < text.size() && !StartsCharacter(text[next])) ++next;
        out.starts.push_back(out.codes.empty() ? 0 : i);
        out.codes.push_back(code);
        i = next;
    }
    out.starts.push_back(text.size());
}

inline DecodedText DecodeCharacters(std::string_view text) {
    DecodedText out;
    DecodeCharacters(text, out);
    return out;
}

}  // namespace tovarin::text
