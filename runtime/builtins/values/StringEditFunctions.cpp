// The string family's editing, searching and splitting: delete and insert by
// character, case mapping (the C library's, in its "C.UTF-8" locale whatever
// the user's locale), repetition, filters, replacing, counting, trimming,
// splitting, joining and walking.
#include <locale.h>
#include <utf8proc.h>
#include <wctype.h>

#include <new>
#include <string>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/builtins/values/StringText.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

namespace {

using namespace stringtext;

// The longest text `string_repeat` makes: a string record holds at most 2^31 - 1 bytes.
constexpr int64_t kMaxRepeatBytes = 0x7FFFFFFE;

// Byte offset of character index i (0-based), or the text's end.
size_t OffsetOf(const char* text, int64_t i) { return size_t(Advance(text, i) - text); }

// Goes by Unicode category, so letters of all scripts pass, as do modifier letters; combining
// marks and digits do not.
bool IsLetter(uint32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
            return true;
        default:
            return false;
    }
}

// Only the ASCII digits pass, unlike IsLetter, which covers all of Unicode.
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// The locale case mapping works in: made once, never freed, and the same for
// every user. Without "C.UTF-8" installed the plain "C" locale stands in, which
// maps ASCII letters only.
locale_t CaseLocale() {
    // A function-local static is initialised once even when several threads arrive together. If
    // both newlocale calls fail the handle stays null, which ToLower and ToUpper check for.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

// What a malformed sequence decodes to beyond Unicode maps to itself.
constexpr uint32_t kLastCodePoint = 0x10FFFF;
// The wide character functions are defined only for values a wchar_t can hold or WEOF, so ToLower
// and ToUpper test the range before calling them.
bool InWideRange(uint32_t c) { return c <= kLastCodePoint; }

// Characters that are not upper case come back unchanged, which lets MapCase copy their original
// bytes.
uint32_t ToLower(uint32_t c) {
    const locale_t l = CaseLocale();
    if (!l || !InWideRange(c) || !iswupper_l(wint_t(c), l)) return c;
    return uint32_t(towlower_l(wint_t(c), l));
}

// The mapping is one code point to one code point, so a letter whose capital form needs two, such
// as the German sharp s, cannot expand.
uint32_t ToUpper(uint32_t c) {
    const locale_t l = CaseLocale();
    if (!l || !InWideRange(c) || !iswlower_l(wint_t(c), l)) return c;
    return uint32_t(towupper_l(wint_t(c), l));
}

// Each character's code point mapped, written back in UTF-8.
template <typename F>
std::string MapCase(const char* text, F map) {
    // The reserve is only an estimate: a mapped character may take more or fewer bytes than the
    // one it replaces.
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p;) {
        const int n = CharBytes(p);
        const uint32_t c = utf8_get_char(p);
        // A sequence cut short by the end of the text is kept as it is.
        const uint32_t m = n == utf8_char_size(p) ? map(c) : c;
        // Copying unchanged characters byte for byte, instead of encoding them again, keeps
        // malformed sequences exactly as they came in.
        if (m == c) {
            out.append(p, size_t(n));
        } else {
            // Four bytes are enough, since a character changes only when it lies within Unicode,
            // and UTF-8 needs at most four bytes there.
            char bytes[4];
            out.append(bytes, size_t(utf8_set_char(bytes, m)));
        }
        p += n;
    }
    return out;
}

// Keeps the characters whose code point passes the test and copies their original bytes. With
// IsLetter, "a1é-" gives "aé".
template <typename F>
std::string Filter(const char* text, F keep) {
    std::string out;
    for (const char* p = text; *p;) {
        const int n = CharBytes(p);
        if (keep(utf8_get_char(p))) out.append(p, size_t(n));
        p += n;
    }
    return out;
}

// Compares bytes at each character boundary and copies the stretches between matches. The search
// goes on behind the matched text, so matches do not overlap and inserted text is not searched:
// "aaa" with "aa" replaced by "b" gives "ba". The searched text must not be empty, because an
// empty match would not advance the position and the loop would never end.
std::string Replace(const char* text, const std::string& sub, const char* replacement, bool all) {
    const size_t tl = std::strlen(text);
    std::string out;
    out.reserve(256);
    size_t last = 0;
    size_t at = 0;
    while (at < tl && tl - at >= sub.size()) {
        if (std::memcmp(text + at, sub.data(), sub.size()) == 0) {
            out.append(text + last, at - last);
            out += replacement;
            at += sub.size();
            last = at;
            if (!all) break;
            continue;
        }
        at += size_t(CharBytes(text + at));
    }
    // Adds what follows the last match; without a match, last is still 0 and this is the whole
    // text.
    out.append(text + last, tl - last);
    return out;
}

// An array of one element: the first argument itself.
void SetSingleArray(RValue& result, const RValue& value) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // ARRAY_Grow takes the last index wanted, not a count, so 0 makes room for one element.
    ARRAY_Grow(a, 0);
    // Copied before result is released, so the value survives even if it lives in the result slot.
    COPY_RValue(&a->m_items[0], &value);
    FREE_RValue(&result);
    result.pRefArray = a;
    result.flags = 0;
    result.kind = KIND_ARRAY;
}

// A piece of a text: its byte offset and length.
struct Piece {
    size_t offset;
    size_t length;
};

// Splits at the first delimiter (in order) that matches at each character
// boundary, counting every split towards the maximum, dropped pieces too.
std::vector<Piece> Split(const char* text, const std::vector<std::string>& delimiters, bool removeEmpty,
                         int32_t maximum) {
    std::vector<Piece> pieces;
    const size_t tl = std::strlen(text);
    size_t last = 0;
    size_t at = 0;
    int32_t splits = 0;
    // The limit counts cuts, not pieces: "a,b,c" with a maximum of 1 gives "a" and "b,c".
    while (at < tl && splits < maximum) {
        const size_t remaining = tl - at;
        bool anyFits = false;
        const std::string* hit = nullptr;
        // List order decides, not length: with "-" listed before "->", the text "a->b" splits into
        // "a" and ">b".
        for (const std::string& d : delimiters) {
            if (d.empty() || d.size() > remaining) continue;
            anyFits = true;
            if (std::memcmp(text + at, d.data(), d.size()) == 0) {
                hit = &d;
                break;
            }
        }
        // The remaining text only gets shorter, so once no delimiter fits none can match later. A
        // list that is empty or holds only empty strings stops here at once and leaves the text in
        // one piece.
        if (!anyFits) break;
        if (!hit) {
            at += size_t(CharBytes(text + at));
            continue;
        }
        // When at equals last the piece is empty. The split is still counted below: ",a,b" with
        // removeEmpty and a maximum of 1 gives the single piece "a,b".
        if (!(removeEmpty && at == last)) pieces.push_back({last, at - last});
        at += hit->size();
        last = at;
        ++splits;
    }
    // The rest after the last cut is a piece too. A text ending in a delimiter therefore yields a
    // final empty piece unless removeEmpty is set, and empty text yields one empty piece or none.
    if (!(removeEmpty && last == tl)) pieces.push_back({last, tl - last});
    return pieces;
}

// A new array of the pieces of text, filled from the last index so that it
// is sized once.
void SetPieceArray(RValue& result, const std::string& text, const std::vector<Piece>& pieces) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    const int32_t n = static_cast<int32_t>(pieces.size());
    std::string scratch;
    // The first pass grows the array to its full size, so later passes find their slot present.
    // With no pieces the loop is skipped and the result is an empty array.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (i >= a->m_length) ARRAY_Grow(a, i);
        // Pieces are not terminated inside the text, and ZVCreateString is given a C string, so
        // each goes through the scratch string.
        scratch.assign(text, pieces[size_t(i)].offset, pieces[size_t(i)].length);
        ZVCreateString(&a->m_items[i], scratch.c_str());
    }
    FREE_RValue(&result);
    result.pRefArray = a;
    result.flags = 0;
    result.kind = KIND_ARRAY;
}

// Shared end of both split built-ins. When single is set, delimiters must hold one entry, because
// its first element is read; the list form may pass an empty vector.
void SplitCommon(RValue& result, int argc, RValue* args, const std::vector<std::string>& delimiters, bool single) {
    const char* text = ZVGetString(args, 0);
    const bool removeEmpty = argc > 2 ? ZVGetBool(args, 2) : false;
    const int32_t maximum = argc > 3 ? ZVGetInt32(args, 3) : 2147483647;
    if (maximum <= 0 || (single && delimiters[0].empty())) {
        // The argument goes into the array unconverted, so a number stays a number here, while the
        // pieces of a real split are strings.
        SetSingleArray(result, args[0]);
        return;
    }
    const std::string copy = text;
    SetPieceArray(result, copy, Split(copy.c_str(), delimiters, removeEmpty, maximum));
}

// The element indices of a range over n elements (offset o, length l): a
// negative offset counts from the end, a negative length walks backwards.
// False (after the warning) when the offset lies outside.
bool ArrayRange(const char* name, int64_t n, int64_t o, int64_t l, std::vector<int64_t>* indices) {
    // Offset 0 is accepted even for an empty array, which then selects nothing without a warning;
    // another offset on an empty array is out of bounds.
    if (o != 0 && (o < -n || o >= n)) {
        ZVWarning("%s :: index is not within the array bounds.\n", name);
        return false;
    }
    if (n == 0) return true;
    // Turns the offset into a start index. With 5 elements, offset -2 gives s = 3; length 10 then
    // selects 3, 4, and length -3 selects 3, 2, 1.
    const int64_t s = o >= 0 ? (o < n - 1 ? o : n - 1) : (o + n > 0 ? o + n : 0);
    if (l >= 0) {
        const int64_t k = l < n - s ? l : n - s;
        for (int64_t i = 0; i < k; ++i) indices->push_back(s + i);
    } else {
        const int64_t k = -l < s + 1 ? -l : s + 1;
        for (int64_t i = 0; i < k; ++i) indices->push_back(s - i);
    }
    return true;
}

// Leading or trailing white space, or entries of a list of strings.
enum class TrimSide { kStart, kEnd, kBoth };

// Works on whole characters, so multi-byte white space is removed as well and white space between
// other characters stays.
std::string TrimSpace(const char* text, bool start, bool end) {
    const char* from = text;
    if (start)
        while (*from && utf8_is_space(from)) from += CharBytes(from);
    const char* to = from + std::strlen(from);
    if (end) {
        // The end is found by walking forwards, since character boundaries are followed from the
        // front. Starting at from makes a text of nothing but white space come out empty.
        const char* lastKept = from;
        for (const char* p = from; *p; p += CharBytes(p))
            if (!utf8_is_space(p)) lastKept = p + CharBytes(p);
        to = lastKept;
    }
    return std::string(from, size_t(to - from));
}

// Removes matching entries until none fits, starting again at the head of the list after each
// removal. Order matters: "abc" trimmed at the start with "a", "ab" gives "bc", but with "ab", "a"
// it gives "c".
std::string TrimList(std::string text, const std::vector<std::string>& list, bool start, bool end) {
    // An empty entry matches everywhere without removing anything: skipped.
    if (start) {
        for (bool removed = true; removed;) {
            removed = false;
            for (const std::string& e : list) {
                if (e.empty() || text.compare(0, e.size(), e) != 0) continue;
                text.erase(0, e.size());
                removed = true;
                break;
            }
        }
    }
    if (end) {
        for (bool removed = true; removed;) {
            removed = false;
            for (const std::string& e : list) {
                // The size test must come before the subtraction, which would otherwise wrap
                // around and make compare throw. This loop sees the text as the start loop left
                // it.
                if (e.empty() || e.size() > text.size() || text.compare(text.size() - e.size(), e.size(), e) != 0)
                    continue;
                text.erase(text.size() - e.size());
                removed = true;
                break;
            }
        }
    }
    return text;
}

// With one argument white space is trimmed, with two the strings of the array. The whole list is
// checked before trimming begins, so one element of another kind ends the call with an error.
void Trim(RValue& result, int argc, RValue* args, TrimSide side, const char* countError, const char* listError) {
    if (argc != 1 && argc != 2) return ZVError("%s", countError);
    const bool start = side != TrimSide::kEnd;
    const bool end = side != TrimSide::kStart;
    const std::string text = ZVGetString(args, 0);
    if (argc == 1) {
        SetText(result, TrimSpace(text.c_str(), start, end));
        return;
    }
    RefDynamicArrayOfRValue* a = ZVGetArray(args, 1, false);
    std::vector<std::string> list;
    for (int32_t i = 0; a && i < a->m_length; ++i) {
        if (KIND_OF(&a->m_items[i]) != KIND_STRING) return ZVError("%s", listError);
        list.emplace_back(RValueStringText(&a->m_items[i]));
    }
    SetText(result, TrimList(text, list, start, end));
}

}  // namespace

// Deletes a run of characters, not bytes. The position is 1-based, negative positions count from
// the end, and 0 means the first character, like 1. A negative count deletes backwards from the
// position, including the character there.
void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const int64_t p = ZVGetInt32(args, 1);
    const int64_t c = ZVGetInt32(args, 2);
    const int64_t h = utf8_strlen(text.c_str());
    const int64_t g = p > 0 ? p - 1 : p;
    // For empty text h is 0 and this holds for all positions, so the call warns and returns the
    // text unchanged.
    if (g < -h || g >= h) {
        ZVWarning("%s", "string_delete :: index is not within the string bounds.\n");
        SetText(result, text);
        return;
    }
    const int64_t s = g >= 0 ? g : g + h;
    int64_t first = s;
    int64_t n = 0;
    if (c >= 0) {
        n = c < h - s ? c : h - s;
    } else {
        // A backward run is turned into a forward one. For "hello" with position -2 and count -3,
        // s is 3, n is 3 and first is 1, which removes "ell" and leaves "ho".
        n = -c < s + 1 ? -c : s + 1;
        first = s - n + 1;
    }
    const size_t from = OffsetOf(text.c_str(), first);
    const size_t to = from + OffsetOf(text.c_str() + from, n);
    SetText(result, text.substr(0, from) + text.substr(to));
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const std::string text = ZVGetString(args, 1);
    const int32_t position = ZVGetInt32(args, 2);
    // Positions are 1-based and those below 2 insert at the front; one past the end appends,
    // because OffsetOf stops at the end of the text. Inserting "b" into "ac" at 2 gives "abc".
    const size_t at = OffsetOf(text.c_str(), position < 2 ? 0 : int64_t{position} - 1);
    SetText(result, text.substr(0, at) + sub + text.substr(at));
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, MapCase(ZVGetString(args, 0), ToLower));
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, MapCase(ZVGetString(args, 0), ToUpper));
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const int32_t count = ZVGetInt32(args, 1);
    if (count <= 0 || text.empty()) {
        SetText(result, "");
        return;
    }
    // Multiplied in 64 bits, so the size is exact and can be checked before memory is requested.
    const int64_t bytes = int64_t(text.size()) * count;
    if (bytes > kMaxRepeatBytes)
        return ZVError("string_repeat :: the result would be %lld bytes, more than a string can hold",
                       static_cast<long long>(bytes));
    std::string out;
    try {
        // Getting all the memory at once turns a failed allocation into a script error here and
        // keeps the appends below from reallocating.
        out.reserve(size_t(bytes));
    } catch (const std::bad_alloc&) {
        return ZVError("string_repeat :: out of memory making %lld bytes", static_cast<long long>(bytes));
    }
    for (int32_t i = 0; i < count; ++i) out += text;
    SetText(result, out);
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Filter(ZVGetString(args, 0), IsLetter));
}
void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Filter(ZVGetString(args, 0), IsDigit));
}
void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Filter(ZVGetString(args, 0), [](uint32_t c) { return IsLetter(c) || IsDigit(c); }));
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const std::string sub = ZVGetString(args, 1);
    const char* replacement = ZVGetString(args, 2);
    // Replace needs a non-empty search text, so an empty one returns the text unchanged.
    SetText(result, sub.empty() ? text : Replace(text.c_str(), sub, replacement, false));
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const std::string sub = ZVGetString(args, 1);
    const char* replacement = ZVGetString(args, 2);
    SetText(result, sub.empty() ? text : Replace(text.c_str(), sub, replacement, true));
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string sub = ZVGetString(args, 0);
    const char* text = ZVGetString(args, 1);
    // An empty search text gives the number of characters in the text.
    if (sub.empty()) {
        SetNumber(result, utf8_strlen(text));
        return;
    }
    const size_t tl = std::strlen(text);
    int64_t count = 0;
    // Moves on by one character even after a match, so overlapping matches count: "aa" occurs 3
    // times in "aaaa", though F_StringReplaceAll would replace only 2.
    for (size_t at = 0; at < tl && tl - at >= sub.size(); at += size_t(CharBytes(text + at)))
        if (std::memcmp(text + at, sub.data(), sub.size()) == 0) ++count;
    SetNumber(result, double(count));
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const std::string prefix = ZVGetString(args, 1);
    // An empty prefix gives true. A text shorter than the prefix compares unequal.
    SetBool(result, text.compare(0, prefix.size(), prefix) == 0 && prefix.size() <= text.size());
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string text = ZVGetString(args, 0);
    const std::string suffix = ZVGetString(args, 1);
    // The size test must stay first: for a longer suffix the subtraction would wrap around and
    // compare would throw.
    SetBool(result,
            suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Trim(result, argc, args, TrimSide::kStart, "string_trim_start:: function expects either 1 or 2 arguments",
         "string_trim_start :: argument1 should be an array of strings");
}
void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Trim(result, argc, args, TrimSide::kEnd, "string_trim_end :: function expects either 1 or 2 arguments",
         "string_trim_end :: argument1 should be an array of strings");
}
void F_StringTrim(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Trim(result, argc, args, TrimSide::kBoth, "string_trim :: function expects either 1 or 2 arguments",
         "string_trim :: argument1 should be an array of strings");
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const std::vector<std::string> delimiters{ZVGetString(args, 1)};
    // Passing true makes an empty delimiter return the value whole in an array of one element.
    SplitCommon(result, argc, args, delimiters, true);
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2 || KIND_OF(&args[1]) != KIND_ARRAY || !args[1].pRefArray)
        return ZVError("string_split_ext :: argument 1 is not an array");
    RefDynamicArrayOfRValue* a = args[1].pRefArray;
    std::vector<std::string> delimiters;
    // Elements are read with the same conversion as arguments. Empty ones stay in the list and
    // Split passes over them.
    for (int32_t i = 0; i < a->m_length; ++i) delimiters.emplace_back(ZVGetString(a->m_items, i));
    SplitCommon(result, argc, args, delimiters, false);
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        SetText(result, "");
        return;
    }
    const std::string delimiter = ZVGetString(args, 0);
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // The delimiter goes before each value except the first, so empty values still show as
        // adjacent delimiters.
        if (i > 1) out += delimiter;
        out += ZVGetString(args, i);
    }
    SetText(result, out);
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 1) {
        SetText(result, "");
        return;
    }
    const std::string delimiter = ZVGetString(args, 0);
    if (KIND_OF(&args[1]) != KIND_ARRAY || !args[1].pRefArray)
        return ZVError("string_join_ext :: argument 1 is not an array");
    RefDynamicArrayOfRValue* a = args[1].pRefArray;
    const int64_t n = a->m_length;
    const int64_t o = argc > 2 ? ZVGetInt32(args, 2) : 0;
    // The default length is the whole array; ArrayRange cuts it to what is left after the offset.
    const int64_t l = argc > 3 ? ZVGetInt32(args, 3) : n;
    std::vector<int64_t> indices;
    // When the offset is out of bounds the function ends after the warning without setting result.
    if (!ArrayRange("string_join_ext", n, o, l, &indices)) return;
    std::string out;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) out += delimiter;
        out += ZVGetString(a->m_items, int(indices[i]));
    }
    SetText(result, out);
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return ZVError("string_concat :: needs at least 1 argument to operate on");
    // A lone string is handed back as a copy of the value, without building new text. Other
    // arguments are converted to text and appended in order.
    if (argc == 1 && KIND_OF(&args[0]) == KIND_STRING) {
        FREE_RValue(&result);
        COPY_RValue(&result, &args[0]);
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) out += ZVGetString(args, i);
    SetText(result, out);
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_ARRAY || !args[0].pRefArray)
        return ZVError("string_concat_ext :: argument 0 is not an array");
    RefDynamicArrayOfRValue* a = args[0].pRefArray;
    const int64_t n = a->m_length;
    const int64_t o = argc > 1 ? ZVGetInt32(args, 1) : 0;
    const int64_t l = argc > 2 ? ZVGetInt32(args, 2) : n;
    std::vector<int64_t> indices;
    if (!ArrayRange("string_concat_ext", n, o, l, &indices)) return;
    std::string out;
    // The indices already carry the direction: for the elements "a", "b", "c" with offset -1 and
    // length -2 they are 2, 1 and the result is "cb".
    for (int64_t i : indices) out += ZVGetString(a->m_items, int(i));
    SetText(result, out);
}

void F_StringForEach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A copy: the callback may change what the argument's text lives in.
    const std::string text = ZVGetString(args, 0);
    RValue* method = ZVGetMethod(args, 1, self, other);
    if (!method) return;
    RValue callee = *method;
    std::vector<size_t> offsets;
    // Records where each character starts, so the walk below can go backwards and reach a
    // character by index without decoding again.
    for (const char* p = text.c_str(); *p; p += CharBytes(p)) offsets.push_back(size_t(p - text.c_str()));
    const int64_t e = int64_t(offsets.size());
    const int64_t p = argc > 2 ? ZVGetInt32(args, 2) : 1;
    const int64_t l = argc > 3 ? ZVGetInt32(args, 3) : e;
    const int64_t g = p > 0 ? p - 1 : p;
    // Empty text has e = 0, so all positions fail here and the callback is not called.
    if (g < -e || g >= e) {
        ZVWarning("%s", "string_foreach :: index is not within the string bounds.\n");
        return;
    }
    // For "hello" with position -1 and length -2, e is 5, s is 4 and k is 2, so the callback gets
    // "o" with 5 and then "l" with 4.
    const int64_t s = g >= 0 ? (g < e - 1 ? g : e - 1) : (g + e > 0 ? g + e : 0);
    const int64_t k = l >= 0 ? (l < e - s ? l : e - s) : (-l < s + 1 ? -l : s + 1);
    const int64_t step = l >= 0 ? 1 : -1;
    for (int64_t i = 0, at = s; i < k; ++i, at += step) {
        const size_t from = offsets[size_t(at)];
        // A character ends where the next one starts, or at the end of the text for the last.
        const size_t to = size_t(at) + 1 < offsets.size() ? offsets[size_t(at) + 1] : text.size();
        RValue call[2];
        SET_UNDEFINED(&call[0]);
        ZVCreateString(&call[0], text.substr(from, to - from).c_str());
        // The callback receives the 1-based position in the whole text, also when walking
        // backwards.
        call[1].val = double(at + 1);
        call[1].flags = 0;
        call[1].kind = KIND_NUMBER;
        RValue out;
        SET_UNDEFINED(&out);
        try {
            CALL_RValue(static_cast<ZVObjectBase*>(self), static_cast<ZVObjectBase*>(other), &out, &callee, 2, call);
        } catch (...) {
            // The character string and the callback's return value are released on both paths,
            // since RValue is freed by hand; the position is a plain number. The exception then
            // goes on to the caller and ends the walk.
            FREE_RValue(&call[0]);
            FREE_RValue(&out);
            throw;
        }
        FREE_RValue(&call[0]);
        FREE_RValue(&out);
    }
}
