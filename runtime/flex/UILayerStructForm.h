// The struct form of UI layer leaves: the reader through which a leaf's
// creation parameters are built from a script struct, the anchor names, and
// the helpers the serialisers and the flex panel struct form share.
//
// Every key of an element struct must be understood: the reader records each
// key it reads (a key is read at most once), and the builder refuses the
// members it never read. A missing required key, an anchor that is no anchor
// name and a reference to no asset raise the runtime error; when errors are
// suppressed the reader is marked failed and the element is not built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/values/RValue.h"

namespace kt::uilayer {

// A row of the anchor table: a name and its Origin value.
struct EnumConstant {
    const char* name;
    int32_t value;
};
// TopLeft 0 ... BottomRight 8, Custom 9, in that order.
extern const EnumConstant kOriginNames[10];
// The name of an anchor value; values without a row are written as "Custom".
const char* OriginName(int32_t anchor);

// Reference kinds of element structs.
inline constexpr uint32_t kObjectRefTag = 0x1000000u;
inline constexpr uint32_t kSpriteRefTag = 0x1000001u;
inline constexpr uint32_t kFontRefTag = 0x1000006u;
inline constexpr uint32_t kSequenceRefTag = 0x1000009u;
inline constexpr uint32_t kInstanceRefTag = 0x4000001u;

class ElementStructReader {
public:
    explicit ElementStructReader(ZVObjectBase* source) : m_source(source) {}

    double number(const char* key, double fallback);
    int32_t integer(const char* key, int32_t fallback);
    bool boolean(const char* key, bool fallback);
    // Required keys.
    std::string text(const char* key);
    int32_t reference(const char* key, uint32_t tag);
    // An anchor name (numbers are no names).
    int32_t anchor(const char* key, int32_t fallback);
    // A struct member, or null when absent.
    ZVObjectBase* structure(const char* key);
    // Records a key as understood without reading it.
    void handled(const char* key);

    bool failed() const { return m_failed; }
    // Whether the member of this slot was read or marked as understood.
    bool was_handled(int slot) const;

private:
    bool was_handled(const char* key) const;
    // The member of a key not read before (recorded when present).
    RValue* take(const char* key);
    RValue* required(const char* key);

    ZVObjectBase* m_source;
    // Member slots, matched as the struct's members are.
    std::vector<int> m_handled;
    bool m_failed = false;
};

// A new plain struct.
ZVObjectBase* NewStruct();
// Adds a typed reference member.
void AddReference(ZVObjectBase* s, const char* key, uint32_t tag, int32_t id);

// Calls fn(member slot, value) for each own member of a struct, in the order
// of its member table.
template <typename Fn>
void ForEachMember(const ZVObjectBase* obj, Fn fn) {
    const StructVarsMap* map = obj ? obj->m_zvvarsMap.Map() : nullptr;
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        if (e.hash > 0 && e.v) fn(e.k, e.v);
    }
}

// A new struct on which the code block of the entry (when there is one) has
// run with the struct as self and other; the index is not used.
ZVObjectBase* create_variables_struct(int32_t index, int32_t codeEntry);

}  // namespace kt::uilayer
