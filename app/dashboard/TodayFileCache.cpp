// Native copies of decoded calendar values, and the day view's two caches.
#include "app/dashboard/TodayFileCache.h"

#include <cstring>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"

namespace tovarin::dashboard {

// Copies scalar runtime values into native KeptValue objects, rebuilds runtime values from them,
// and owns the two caches that outlast a pass. KeepList runs KeepValue on each item and gives up
// at the first refusal; MadeValue is the way back.
bool KeepValue(const RValue& value, KeptValue* kept) {
    if (value.kind & ~KIND_MASK) return false;  // a list or map the decoder made
    switch (KIND_OF(&value)) {
        case KIND_UNDEFINED:
            kept->kind = KeptValue::Kind::Undefined;
            return true;
        case KIND_NUMBER:
            kept->kind = KeptValue::Kind::Number;
            kept->number = value.val;
            return true;
        case KIND_INT64:
            kept->kind = KeptValue::Kind::Int64;
            kept->int64 = value.v64;
            return true;
        case KIND_STRING: {
            const char* text = RValueStringText(&value);
            const size_t size = value.pRefString ? value.pRefString->size() : 0;
            // A text "a\0b" has size 3 but strlen 1, so it is refused rather than cut short.
            if (std::strlen(text) != size) return false;
            kept->kind = KeptValue::Kind::Text;
            kept->text.assign(text, size);
            return true;
        }
        default:
            return false;
    }
}

bool KeepList(const ZVRValue& list, std::vector<KeptValue>* kept) {
    kept->clear();
    // Written as !(>= 0) so that NaN is refused too, before the cast to int.
    if (KIND_OF(&list) != KIND_NUMBER || !(list.val >= 0)) return false;
    // Held until return, covering both the lookup and the copying of the items.
    DS_AutoMutex lock;
    const CDS_List* held = GetDsList(int(list.val));
    if (!held) return false;
    kept->resize(size_t(held->m_Count > 0 ? held->m_Count : 0));
    // On false, kept is already full size with Undefined from the refused item on, so callers must
    // discard it.
    for (size_t i = 0; i < kept->size(); ++i)
        if (!KeepValue(held->m_pItems[i], &(*kept)[i])) return false;
    return true;
}

ZVRValue MadeValue(const KeptValue& kept) {
    ZVRValue v;
    switch (kept.kind) {
        case KeptValue::Kind::Undefined:
            break;
        case KeptValue::Kind::Number:
            v.kind = KIND_NUMBER;
            v.val = kept.number;
            break;
        case KeptValue::Kind::Int64:
            v.kind = KIND_INT64;
            v.v64 = kept.int64;
            break;
        case KeptValue::Kind::Text:
            ZVCreateString(&v, kept.text.data(), kept.text.size());
            break;
    }
    return v;
}

// Built on first call; a pointer from Find or Store dies when its entry is forgotten or dropped.
TextKeyedCache<KeptCalendar>& CalendarCache() {
    static TextKeyedCache<KeptCalendar> cache;
    return cache;
}

// Has its own used marks, so DropUnused must be called on each cache separately.
TextKeyedCache<KeptIcal>& IcalCache() {
    static TextKeyedCache<KeptIcal> cache;
    return cache;
}

}  // namespace tovarin::dashboard
