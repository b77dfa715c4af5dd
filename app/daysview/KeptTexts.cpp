// Text widths measured once per font and text, and the name tables'
// test (see KeptTexts.h).
#include "app/daysview/KeptTexts.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "runtime/core/code/VariableRegistry.h"

using namespace tovarin::rt;

namespace tovarin::daysview {

namespace {

// Texts measured are a view's few titles and labels; should a caller ever
// measure without bound (every typed text), the store starts over.
constexpr size_t kMostKept = 2048;

struct Store {
    uint32_t run = 0;
    std::unordered_map<std::string, double> widths;
};

Store& Kept() {
    static Store store;
    return store;
}

// The key: the font's index, then the text. False for a font that is no
// whole-number index (its width is then not kept).
bool KeyOf(const ZVRValue& font, const std::string& text, std::string* key) {
    const uint32_t kind = KIND_OF(&font);
    if (kind != KIND_NUMBER && kind != KIND_INT32 && kind != KIND_INT64) return false;
    double index = 0;
    if (!NumberOf(font, &index) || !std::isfinite(index) || index != std::trunc(index)) return false;
    const int64_t whole = int64_t(index);
    key->assign(reinterpret_cast<const char*>(&whole), sizeof whole);
    key->append(text);
    return true;
}

double Measure(const ZVRValue& font, const std::string& text) {
    const ZVRValue before = Call(g_Func_draw_get_font, {});
    SetDrawFont(font);
    const double width = Number(Call(g_Func_string_width, {Text(text)}));
    SetDrawFont(before);
    return width;
}

// Held names: the test runs every frame, and a global read by its text
// finds the name's slot again at each read.
const FieldName* const kNameTables[] = {&"weekday"_held, &"weekday_3"_held, &"month"_held, &"month_3"_held};

}  // namespace

void NameTables::Take() {
    seal_ = ArrayStampSeal();
    for (size_t i = 0; i < kCount; ++i) arrays_[i] = ArrayIn(Global(*kNameTables[i]));
}

bool NameTables::Unchanged() const {
    for (size_t i = 0; i < kCount; ++i) {
        const RefDynamicArrayOfRValue* now = ArrayIn(Global(*kNameTables[i]));
        if (now != arrays_[i] || !ArrayUnchangedSince(now, seal_)) return false;
    }
    return true;
}

double KeptWidth(const ZVRValue& font, const std::string& text) {
    std::string key;
    if (!KeyOf(font, text, &key)) return Measure(font, text);
    Store& store = Kept();
    if (store.run != g_variableNamesEpoch || store.widths.size() >= kMostKept) {
        store.widths.clear();
        store.run = g_variableNamesEpoch;
    }
    if (const auto found = store.widths.find(key); found != store.widths.end()) return found->second;
    const double width = Measure(font, text);
    store.widths.emplace(std::move(key), width);
    return width;
}

}  // namespace tovarin::daysview
