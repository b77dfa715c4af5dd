// Effect definitions from JSON, effect instances and their hosts, and the
// parameter access the fx built-ins use.
#include "runtime/effects/Effects.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

// Turns JSON definitions into cached effect descriptions, builds running effects from them and
// drives those effects per layer and per frame. A definition names either a shader, whose host is
// a filter object, or a script, whose host is the struct that script constructs. An effect
// instance ties a host to its definition, and the parameter values live as ordinary members of the
// host, where scripts and the parameter functions both reach them. Layers hold the instances, and
// each room keeps a list of layer ids that the step, event and clean-up passes walk. Init has to
// run before script effects are built, because they are constructed with its dummy instance as
// self. The frame counter advanced by the step pass also decides when pooled temporary surfaces
// are freed.
EffectsManager g_EffectsManager;

namespace {

// Last id handed out. The constructor advances it before use, so the first instance gets 1, and 0
// appears only after the counter wraps at 2147483647.
int32_t g_EffectIdCounter = 0;

// Owns a parsed tree until the end of the scope.
struct Tree {
    json_object* root = nullptr;
    // Dropping the root's reference frees the tree with it, so the early returns in SetupFromJson
    // need no clean-up of their own.
    ~Tree() {
        if (root) json_object_put(root);
    }
};

// The result is borrowed from the tree and must not be released by the caller. json-c represents a
// JSON null as a null pointer, so a member that is present but null reads the same as a missing
// one.
json_object* Member(json_object* obj, const char* key) {
    json_object* v = nullptr;
    return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

// Members read as the argument readers read values: a string's text; a
// number's value; a boolean as 0 or 1.
bool String(json_object* obj, const char* key, std::string* out) {
    json_object* v = Member(obj, key);
    // On false, `out` keeps what it held, so callers can rely on the string's initial value for an
    // absent member.
    if (!v || json_object_get_type(v) == json_type_null) return false;
    *out = json_object_get_type(v) == json_type_string ? json_object_get_string(v) : json_object_to_json_string(v);
    return true;
}

double Number(json_object* v) {
    switch (json_object_get_type(v)) {
        case json_type_boolean:
            return json_object_get_boolean(v) ? 1 : 0;
        case json_type_double:
        case json_type_int:
            return json_object_get_double(v);
        case json_type_string:
            // Reads the leading number of the text: "12px" gives 12, and text with no number at
            // its start gives 0.
            return std::strtod(json_object_get_string(v), nullptr);
        default:
            return 0;
    }
}

// A JSON number as a 32-bit whole number, truncated; false for one that has
// none (NaN, the infinities, beyond the range).
bool WholeNumber(json_object* v, int32_t* out) {
    const double d = Number(v);
    // The open bounds lie one beyond the int32 range because the cast truncates towards zero:
    // 2147483647.9 still fits as 2147483647, while 2147483648 does not. NaN fails both
    // comparisons, and the negated test therefore rejects it. Casting an out-of-range double would
    // be undefined behaviour.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    *out = int32_t(d);
    return true;
}

// An int parameter's value: truncated, and held to the range at its ends.
int32_t IntValue(json_object* v) {
    // Unlike WholeNumber this never refuses a value: 3e9 becomes 2147483647, -3e9 becomes
    // -2147483648 and NaN becomes 0. The checks come before the cast because the cast is defined
    // only for values in range.
    const double d = Number(v);
    if (std::isnan(d)) return 0;
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return int32_t(d);
}

// A number read as a bool is true only above this, as the argument readers
// take it; a whole number is then true from 1 up.
constexpr double kBoolTrueAbove = 0.5;

// An unknown type name doesn't reject the parameter. It stays in the definition as FX_PARAM_NONE,
// for which no typed values are stored.
int32_t TypeCode(const std::string& t) {
    if (t == "float") return FX_PARAM_FLOAT;
    if (t == "int") return FX_PARAM_INT;
    if (t == "bool") return FX_PARAM_BOOL;
    if (t == "sampler") return FX_PARAM_SAMPLER;
    return FX_PARAM_NONE;
}

// `at` must be below the size that EffectValues::Reset gave the vector of this type; nothing is
// checked here. ReadValues keeps to that by limiting its loop to the reset count.
void Store(EffectValues& values, int32_t type, size_t at, json_object* v) {
    switch (type) {
        case FX_PARAM_FLOAT:
            values.f[at] = float(Number(v));
            break;
        case FX_PARAM_INT:
            values.i[at] = IntValue(v);
            break;
        case FX_PARAM_BOOL:
            values.b[at] = Number(v) > kBoolTrueAbove ? 1 : 0;
            break;
        case FX_PARAM_SAMPLER:
            // A sampler value is a sprite's name and is kept as text. A non-string entry becomes
            // an empty name instead of being converted to one.
            values.s[at] = json_object_get_type(v) == json_type_string ? json_object_get_string(v) : "";
            break;
        default:
            break;
    }
}

// Reads a value list: an array key (or the second array key), or a single
// value for a parameter of one element. `typed` false leaves values zero.
void ReadValues(EffectValues& out, const EffectParameterInfo& p, json_object* obj, const char* arrayKey,
                const char* altArrayKey, const char* singleKey, const char* altSingleKey, bool typed) {
    json_object* list = Member(obj, arrayKey);
    // A member of the right name but not an array doesn't count as a list, so the other key gets
    // its turn. With "defaults": 3 and "default": [1, 2], the list under "default" is used.
    if (!list || json_object_get_type(list) != json_type_array) list = altArrayKey ? Member(obj, altArrayKey) : nullptr;
    if (list && json_object_get_type(list) == json_type_array) {
        // The declared count sets the size, not the length of the list. Four elements with the
        // list [1, 2] give 1, 2, 0, 0; a list of six entries has its last two ignored. A negative
        // count is treated as none.
        const int32_t count = std::max(p.ValueCount(), 0);
        out.Reset(p.type, count);
        const size_t n = std::min(size_t(count), json_object_array_length(list));
        if (typed)
            for (size_t i = 0; i < n; ++i) Store(out, p.type, i, json_object_array_get_idx(list, i));
        return;
    }
    // A lone number can stand for the value only where there is one element and no array.
    // Otherwise `out` is left untouched and still marked empty, which SetParam takes as "nothing
    // to set".
    if (p.elements != 1 || p.arraySize != 0) return;
    json_object* single = Member(obj, singleKey);
    if (!single && altSingleKey) single = Member(obj, altSingleKey);
    if (!single) return;
    out.Reset(p.type, 1);
    if (typed) Store(out, p.type, 0, single);
}

// Releases what the value held before overwriting its kind; setting the kind first would lose the
// reference to a string or array. The value must already be initialised, since it is freed here.
void SetUndefined(RValue* v) {
    FREE_RValue(v);
    v->flags = 0;
    v->kind = KIND_UNDEFINED;
}

// The write barrier for a value just stored in a host member: the host may
// be older than what the value refers to, a struct or an array's holder, and
// a young collection does not look inside old objects.
void BarrierStoredValue(ZVObjectBase* host, const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_STRUCT:
            if (v->pObj) DeterminePotentialRoot(host, v->pObj);
            break;
        case KIND_ARRAY:
            // An array is not itself the object the collector follows here, so the barrier names
            // its holder. Kinds without a case need no barrier.
            if (v->pRefArray) DeterminePotentialRoot(host, v->pRefArray->m_holder);
            break;
        default:
            break;
    }
}

// One raw value as a script value.
void MakeValue(RValue& out, int32_t type, const EffectValues& values, size_t at) {
    // Overwrites `out` without freeing it, so it must not own anything; callers pass a fresh value
    // or one just cleared by SetUndefined. An index past the end of the list yields 0, or -1 for a
    // sampler, so a short list is harmless.
    out.flags = 0;
    switch (type) {
        case FX_PARAM_FLOAT:
            out.kind = KIND_NUMBER;
            out.val = at < values.f.size() ? values.f[at] : 0;
            break;
        case FX_PARAM_INT:
            out.kind = KIND_INT32;
            // Clears the whole payload first, because v32 covers just part of it and the rest
            // would keep old bits.
            out.v64 = 0;
            out.v32 = at < values.i.size() ? values.i[at] : 0;
            break;
        case FX_PARAM_BOOL:
            out.kind = KIND_INT32;
            out.v64 = 0;
            out.v32 = at < values.b.size() && values.b[at] ? 1 : 0;
            break;
        case FX_PARAM_SAMPLER:
            out.kind = KIND_INT32;
            out.v64 = 0;
            // The sprite name is looked up at the moment the value is set, and the host then holds
            // the index. Renaming or adding sprites later does not change a value already stored.
            out.v32 = at < values.s.size() ? Sprite_Find(values.s[at].c_str()) : -1;
            break;
        default:
            out.kind = KIND_UNDEFINED;
            break;
    }
}

RefDynamicArrayOfRValue* NewArray(RValue& v) {
    RefDynamicArrayOfRValue* a = resultset::SetNewArray(v, 0);
    return a;
}

// Names are compared exactly, case included, and the first match wins when a definition repeats a
// name. The pointer goes into the definition's own parameter list and lasts no longer than that
// list.
const EffectParameterInfo* FindParam(const EffectInfo* info, const char* name) {
    if (!info || !name) return nullptr;
    for (const EffectParameterInfo& p : info->parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Attached to script-made hosts as "@@Dispose@@" by CreateNewEffectInstance. It forwards to the
// struct's own "cleanup" member if there is a callable one, and does nothing otherwise. `self` is
// really the host object, passed under the instance type of the built-in signature.
void F_Effect_dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    auto* host = reinterpret_cast<ZVObjectBase*>(self);
    if (!host) return;
    RValue* cleanup = host->HasValue("cleanup") ? host->FindValue("cleanup") : nullptr;
    if (!cleanup || !RValue_IsCallable(cleanup)) return;
    RValue method{};
    // The call runs on a copy because "cleanup" may replace or remove the member it was read from,
    // which would otherwise pull the method away in mid-call.
    COPY_RValue(&method, cleanup);
    RValue result{};
    Call_RValue(host, &result, &method, 0, nullptr);
    FREE_RValue(&result);
    FREE_RValue(&method);
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Clears all four vectors, then fills just the one of the given type, so a reused object can't
// show values of an earlier type. `empty` turns false even for a count of 0 or an unknown type: it
// records that a value was given, not how many there are.
void EffectValues::Reset(int32_t type, int32_t count) {
    f.clear();
    i.clear();
    b.clear();
    s.clear();
    empty = false;
    const size_t n = size_t(std::max(count, 0));
    switch (type) {
        case FX_PARAM_FLOAT:
            f.assign(n, 0.0f);
            break;
        case FX_PARAM_INT:
            i.assign(n, 0);
            break;
        case FX_PARAM_BOOL:
            b.assign(n, 0);
            break;
        case FX_PARAM_SAMPLER:
            s.assign(n, std::string());
            break;
        default:
            break;
    }
}

// ---- definitions ------------------------------------------------------------------

void EffectInfo::SetupFromJson(const char* text) {
    // Everything read below is copied into the definition, since the tree is released on return.
    // The function adds to the parameter list without clearing it, so it is meant for a newly made
    // EffectInfo.
    Tree tree;
    tree.root = json_tokener_parse(text ? text : "");
    if (!tree.root) {
        ZVError("JSON parse error");
        return;
    }
    if (json_object_get_type(tree.root) != json_type_object) return;
    json_object* top = tree.root;
    hasName = String(top, "name", &name);
    String(top, "displayname", &displayName);
    std::string type;
    String(top, "type", &type);
    // The type decides where the implementation comes from. An effect names its script in
    // "scriptname"; a filter derives its shader from its name, so "blur" uses "blur_shader". Any
    // other type gets FX_KIND_NONE, from which CreateNewEffectInstance makes nothing.
    if (type == "effect") {
        kind = FX_KIND_EFFECT;
        implementation.clear();
        String(top, "scriptname", &implementation);
    } else {
        kind = type == "filter" ? FX_KIND_FILTER : FX_KIND_NONE;
        implementation = name + "_shader";
    }
    json_object* list = Member(top, "parameters");
    // A definition without a parameter list is still valid: its name, kind and implementation are
    // already set.
    if (!list || json_object_get_type(list) != json_type_array) return;
    const size_t n = json_object_array_length(list);
    for (size_t e = 0; e < n; ++e) {
        json_object* obj = json_object_array_get_idx(list, e);
        // A bad entry is reported and skipped, and the entries after it are still read.
        if (!obj || json_object_get_type(obj) != json_type_object) {
            dbg_csol.Output("Malformed parameter in filter/effect %s\n", name.c_str());
            continue;
        }
        EffectParameterInfo p;
        String(obj, "name", &p.name);
        String(obj, "displayname", &p.displayName);
        if (json_object* v = Member(obj, "convertValueToTimeModulated")) p.timeModulation = float(Number(v));
        std::string t;
        String(obj, "type", &t);
        p.type = TypeCode(t);
        // The counts size the parameter's values: a count no whole number
        // holds, or values past what one can count, make it malformed.
        json_object* elements = Member(obj, "elements");
        json_object* arraySize = Member(obj, "arraysize");
        // Each count may fit in 32 bits while their product does not: 65536 elements with an array
        // size of 65536 make 4294967296 values. The product is therefore formed in 64 bits. An
        // array size of 0 means "not an array" and counts as 1 here.
        if ((elements && !WholeNumber(elements, &p.elements)) || (arraySize && !WholeNumber(arraySize, &p.arraySize)) ||
            int64_t(p.elements) * std::max<int64_t>(p.arraySize, 1) > INT32_MAX ||
            int64_t(p.elements) * std::max<int64_t>(p.arraySize, 1) < INT32_MIN) {
            dbg_csol.Output("Malformed parameter in filter/effect %s\n", name.c_str());
            continue;
        }
        // Must follow the type and the counts, which decide how the lists are sized and read. Both
        // spellings are accepted for either form, so "default": [1, 2] and "defaults": 5 work too.
        ReadValues(p.defaults, p, obj, "defaults", "default", "default", "defaults", true);
        const bool ranged = p.type == FX_PARAM_FLOAT || p.type == FX_PARAM_INT;
        // Limits have a meaning for numbers alone. For the other types a given limit is sized but
        // its values are not read, leaving them at their zero or empty state.
        ReadValues(p.minimum, p, obj, "min", nullptr, "min", nullptr, ranged);
        ReadValues(p.maximum, p, obj, "max", nullptr, "max", nullptr, ranged);
        std::string options;
        if (p.type == FX_PARAM_SAMPLER && String(obj, "options", &options)) {
            size_t start = 0;
            for (;;) {
                const size_t bar = options.find('|', start);
                // With "repeat|filter" the first bar is at 6, giving "repeat"; the search resumes
                // at 7, finds no bar, and the rest, "filter", is the last piece. Pieces must match
                // exactly, so a space around a bar makes the option unknown, and unknown options
                // are ignored.
                const std::string piece = options.substr(start, bar == std::string::npos ? bar : bar - start);
                if (piece == "repeat") p.repeat = true;
                if (piece == "filter") p.filter = true;
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        parameters.push_back(std::move(p));
    }
}

// Never returns null: a name without a definition gets one made up on first request and cached. A
// definition may come from the global variable named after the effect with "_info" added, so
// "_filter_blur" looks for "_filter_blur_info". Because the result is cached, a change to that
// variable later has no effect on it.
EffectInfo* EffectsManager::GetEffectInfo(const char* name) {
    const std::string key = name ? name : "";
    auto it = m_definitions.find(key);
    if (it != m_definitions.end()) return it->second.get();
    auto info = std::make_unique<EffectInfo>();
    const std::string variable = key + "_info";
    RValue* text =
        g_pGlobal && g_pGlobal->HasValue(variable.c_str()) ? g_pGlobal->FindValue(variable.c_str()) : nullptr;
    if (text && KIND_OF(text) == KIND_STRING) {
        dbg_csol.Output("Info string found for filter/effect \"%s\":\n%s\n", key.c_str(), RValueStringText(text));
        info->SetupFromJson(RValueStringText(text));
    } else {
        // With no description the name alone decides. "_effect_rain" becomes an effect run by the
        // script "_effect_rain"; "_filter_blur" becomes a filter using the shader
        // "_filter_blur_shader". Such a definition has no parameters.
        info->hasName = true;
        info->name = info->displayName = key;
        if (StartsWith(key.c_str(), "effect_") || StartsWith(key.c_str(), "_effect_")) {
            info->kind = FX_KIND_EFFECT;
            info->implementation = key;
        } else {
            info->kind = FX_KIND_FILTER;
            info->implementation = key + "_shader";
        }
    }
    // The plain pointer is taken before ownership moves into the map. It stays valid afterwards
    // because the map holds the definition through a pointer and not in place.
    EffectInfo* made = info.get();
    Insert(key, std::move(info));
    return made;
}

// Replaces a definition already known under this name. The key is the name passed in, not the one
// inside the JSON, and text that fails to parse still takes the slot.
void EffectsManager::AddEffectInfo(const char* name, const char* json) {
    auto info = std::make_unique<EffectInfo>();
    info->SetupFromJson(json);
    Insert(name ? name : "", std::move(info));
}

void EffectsManager::Insert(const std::string& name, std::unique_ptr<EffectInfo> info) {
    std::unique_ptr<EffectInfo>& slot = m_definitions[name];
    // Running instances keep a plain pointer to their definition, so a replaced one is set aside
    // instead of destroyed. It lives until Clear, and instances made earlier go on using its
    // parameters.
    if (slot) m_retired.push_back(std::move(slot));
    slot = std::move(info);
}

// Returns null when the name is null, the definition's kind is neither filter nor effect, or its
// shader or script can't be found. Callers must test for that. Parameters are written after the
// host is built, so a default from the definition overrides a member of the same name set by the
// script's constructor.
EffectInstance* EffectsManager::CreateNewEffectInstance(const char* name, bool) {
    if (!name) return nullptr;
    const EffectInfo* info = GetEffectInfo(name);
    ZVObjectBase* host = nullptr;
    if (info->kind == FX_KIND_FILTER) {
        const int32_t shader = Shader_Find(info->implementation.c_str());
        if (shader < 0) return nullptr;
        host = new CFilterHost(shader, info);
    } else if (info->kind == FX_KIND_EFFECT) {
        const int32_t script = Script_Find_Id(info->implementation.c_str());
        if (script < 0) return nullptr;
        RValue made{};
        RValue arg{};
        arg.kind = KIND_INT32;
        arg.v32 = script;
        // Constructed as "new" would, with the dummy instance as self.
        F_JSNewKTLObject(made, m_pDummyInstance, nullptr, 1, &arg);
        // A constructor that yields no struct leaves nothing to host the effect, so whatever it
        // did yield is released and creation fails.
        if (KIND_OF(&made) != KIND_STRUCT || !made.pObj) {
            FREE_RValue(&made);
            return nullptr;
        }
        host = made.pObj;
        // Gives the struct a dispose function that calls its "cleanup" method, so a script effect
        // can give back what it acquired.
        RValue dispose{};
        dispose.kind = KIND_STRUCT;
        dispose.pObj = JS_SetupFunction(F_Effect_dispose, 0, false);
        host->Add("@@Dispose@@", dispose, 0);
    } else {
        return nullptr;
    }
    auto* fx = new EffectInstance(host, info);
    for (const EffectParameterInfo& p : info->parameters)
        fx->SetParam(p.name.c_str(), p.type, p.ValueCount(), p.defaults);
    // Both kinds of host start with this member set to 0; SetupLayerEffect overwrites it with the
    // layer's own setting. SetUndefined comes first because the script may already have stored
    // something there.
    RValue* single = host->FindOrAllocValue("ktAffectsSingleLayerOnly");
    SetUndefined(single);
    single->kind = KIND_INT32;
    single->v32 = 0;
    return fx;
}

bool EffectsManager::IsRValueAnEffect(const RValue* value) {
    return value && KIND_OF(value) == KIND_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_EFFECTINSTANCE;
}

ZVObjectBase* EffectsManager::GetEffectFromRValue(const RValue* value) {
    return IsRValueAnEffect(value) ? static_cast<EffectInstance*>(value->pObj)->m_pHost : nullptr;
}

// Destroys retired definitions as well as current ones, so no instance may use its definition
// after this.
void EffectsManager::Clear() {
    m_definitions.clear();
    m_retired.clear();
}

void EffectDefs_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    // The count is a signed word, and a negative one is treated as an empty list.
    const int32_t n = std::max(int32_t(chunk.Word(1, "effect list")), 0);
    // The offsets start at byte 8, the third word of the chunk, and the full list is checked
    // before the loop reads it. The size is computed in 64 bits: a count of 1073741824 times 4
    // would wrap to 0 in 32.
    chunk.Require(8, uint64_t(n) * 4, "effect list");
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t record = chunk.Word(2 + uint32_t(i));
        // A record is two words: the offset of the name, then at +4 the offset of the JSON text.
        const char* name = f.Text(f.U32(record, "effect record"), "effect name");
        const char* text = f.Text(f.U32(uint64_t(record) + 4, "effect record"), "effect definition");
        auto info = std::make_unique<EffectInfo>();
        info->SetupFromJson(text);
        g_EffectsManager.Insert(name ? name : "", std::move(info));
    }
}

void FINALIZE_Effects() { g_EffectsManager.Clear(); }

// ---- hosts and instances ----------------------------------------------------------

EffectInstance::EffectInstance(ZVObjectBase* host, const EffectInfo* info)
    : ZVObjectBase(0, KIND_UNSET), m_pHost(host), m_pInfo(info) {
    m_kind = OBJECT_KIND_EFFECTINSTANCE;
    m_className = "EffectInstance";
    g_EffectIdCounter = g_EffectIdCounter == 2147483647 ? 0 : g_EffectIdCounter + 1;
    m_id = g_EffectIdCounter;
    // The instance is registered with the collector before the barrier reports the host it refers
    // to.
    GCRegisterNewObject(this);
    if (host) DeterminePotentialRoot(this, host);
}

bool EffectInstance::Mark4GC(uint32_t* map, int32_t numBits) {
    // A false result from the base ends the marking here, so the host is not queued. Otherwise the
    // host is queued, which keeps it alive as long as the instance is reachable.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (m_pHost) AddGCRefObj(m_pHost, false, this);
    return true;
}

void EffectInstance::PreFree() {
    // The reference is dropped, not freed: the host is a collected object of its own, and other
    // values may still refer to it.
    m_pHost = nullptr;
    ZVObjectBase::PreFree();
}

void EffectInstance::Free(bool) { FreeAndDelete(); }

void EffectInstance::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void EffectInstance::SetParam(const char* name, int32_t type, int32_t count, const EffectValues& values) {
    // An empty value list means that none was given, so the member keeps its present value, or
    // stays absent. That is how a parameter without a default, or room data without values, leaves
    // the host alone.
    if (!name || values.empty || !m_pHost) return;
    RValue* cell = m_pHost->FindOrAllocValue(name);
    SetUndefined(cell);
    // One value is stored plainly and two or more as an array. A count of 0 also takes this path
    // and stores the type's fallback: 0, or -1 for a sampler.
    if (count <= 1) {
        MakeValue(*cell, type, values, 0);
        return;
    }
    RValue array{};
    RefDynamicArrayOfRValue* a = NewArray(array);
    // Filling from the last index down lets the array reach its full length on the first store
    // instead of growing with each one.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue v{};
        if (type >= FX_PARAM_FLOAT && type <= FX_PARAM_SAMPLER) {
            MakeValue(v, type, values, size_t(i));
        } else {
            // A parameter of unknown type has no typed values, so its array is filled with zeros.
            v.kind = KIND_NUMBER;
            v.val = 0;
        }
        SET_RValue(&array, &v, nullptr, i);
    }
    (void)a;
    *cell = array;
    // Needed once the array is in the host, which may be older than it; the plain values stored
    // above refer to no object.
    BarrierStoredValue(m_pHost, cell);
}

void EffectInstance::SetDefaultValues() {
    if (!m_pInfo) return;
    for (const EffectParameterInfo& p : m_pInfo->parameters)
        SetParam(p.name.c_str(), p.type, p.ValueCount(), p.defaults);
}

// Finds any member of the host, declared as a parameter or not, and never creates one. GetParamVar
// is the stricter counterpart.
RValue* EffectInstance::GetVar(const char* name) {
    if (!m_pHost || !name || !m_pHost->HasValue(name)) return nullptr;
    return m_pHost->FindValue(name);
}

RValue* EffectInstance::GetParamVar(const char* name) {
    // Names outside the definition are refused, so this can't add arbitrary members to the host. A
    // declared parameter that was never set gets its member created here, as undefined.
    if (!m_pHost || !FindParam(m_pInfo, name)) return nullptr;
    RValue* cell = m_pHost->FindOrAllocValue(name);
    if (KIND_OF(cell) == KIND_UNSET) SetUndefined(cell);
    return cell;
}

bool EffectInstance::GetParamVars(RValue& result) {
    // On false `result` is untouched; the checks come before it is freed.
    if (!m_pHost || !m_pInfo || m_pInfo->parameters.empty()) return false;
    FREE_RValue(&result);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = result.pObj;
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    proto->m_flags |= ZVOBJ_EXTENSIBLE;
    proto->m_className = "[[EffectParameterObject]]";
    RValue toString{};
    toString.kind = KIND_STRUCT;
    toString.pObj = JS_SetupFunction(F_Shared_prototype_toString, 0, false);
    proto->Add("toString", toString, 0);
    obj->m_pPrototype = proto;
    // The prototype was assigned directly to the object, so the collector has to be told of the
    // new reference.
    DeterminePotentialRoot(obj, proto);
    obj->m_className = "EffectParameterObject";
    for (const EffectParameterInfo& p : m_pInfo->parameters) {
        // GetParamVar can't return null here, since the host exists and the name comes from the
        // definition. Array values are taken with COPY_RValue like the rest.
        RValue* from = GetParamVar(p.name.c_str());
        RValue copy{};
        COPY_RValue(&copy, from);
        obj->Add(p.name.c_str(), copy, 0);
        FREE_RValue(&copy);
    }
    return true;
}

bool EffectInstance::GetParamNames(RValue& result) {
    if (!m_pInfo || m_pInfo->parameters.empty()) return false;
    NewArray(result);
    const int32_t n = int32_t(m_pInfo->parameters.size());
    // Runs backwards for the same reason as in SetParam, while the names still end up in the
    // definition's order.
    for (int32_t i = n - 1; i >= 0; --i) {
        RValue v{};
        ZVCreateString(&v, m_pInfo->parameters[size_t(i)].name.c_str());
        SET_RValue(&result, &v, nullptr, i);
        FREE_RValue(&v);
    }
    return true;
}

bool EffectInstance::SetParamVar(const char* name, const RValue* value) {
    if (!m_pHost || !value || !FindParam(m_pInfo, name)) return false;
    RValue* cell = m_pHost->FindOrAllocValue(name);
    // Assigning a member to itself has nothing to change.
    if (cell == value) return true;
    RValue copy{};
    // The copy is taken before the old value is released, because `value` may lie inside what the
    // cell holds, such as an element of its array.
    COPY_RValue(&copy, value);
    SetUndefined(cell);
    *cell = copy;
    BarrierStoredValue(m_pHost, cell);
    return true;
}

bool EffectInstance::SetParamVars(ZVObjectBase* values) {
    // False means there was nothing to set on: no host, definition, struct or parameters. True
    // does not promise that a member matched.
    if (!m_pHost || !m_pInfo || !values || m_pInfo->parameters.empty()) return false;
    for (const EffectParameterInfo& p : m_pInfo->parameters) {
        // Walks the definition, not the struct: parameters missing from the struct keep their
        // values, and struct members that are not parameters are ignored.
        if (!values->HasValue(p.name.c_str())) continue;
        SetParamVar(p.name.c_str(), values->FindValue(p.name.c_str()));
    }
    return true;
}

// ---- rooms and layers -------------------------------------------------------------

namespace {

bool EffectLayerName(const char* name) { return name && (StartsWith(name, "effect_") || StartsWith(name, "filter_")); }

void SetSingleLayer(ZVObjectBase* host, int32_t on) {
    if (!host) return;
    RValue* cell = host->FindOrAllocValue("ktAffectsSingleLayerOnly");
    SetUndefined(cell);
    cell->kind = KIND_INT32;
    cell->v32 = on;
}

// Raw room-data values as the parameter's value list.
EffectValues ValuesOf(const CLayerEffectInfo::Param& p) {
    EffectValues v;
    // Without data the result stays marked empty, so SetParam keeps the definition's default for
    // this parameter.
    if (!p.m_pValues) return v;
    const int32_t n = std::max(p.m_count, 0);
    v.Reset(p.m_type, n);
    for (int32_t k = 0; k < n; ++k) {
        switch (p.m_type) {
            case FX_PARAM_FLOAT:
                v.f[size_t(k)] = static_cast<const float*>(p.m_pValues)[k];
                break;
            case FX_PARAM_INT:
                v.i[size_t(k)] = static_cast<const int32_t*>(p.m_pValues)[k];
                break;
            case FX_PARAM_BOOL:
                v.b[size_t(k)] = static_cast<const uint8_t*>(p.m_pValues)[k];
                break;
            case FX_PARAM_SAMPLER: {
                // Sampler data is an array of text pointers, and a null entry becomes an empty
                // name.
                const char* name = static_cast<char* const*>(p.m_pValues)[k];
                v.s[size_t(k)] = name ? name : "";
                break;
            }
            default:
                break;
        }
    }
    return v;
}

void SetLayerEffect(CRoom* room, CLayer* layer, EffectInstance* fx) {
    RValue value{};
    value.kind = KIND_STRUCT;
    value.pObj = fx;
    layer->SetEffect(&value);
    // The step, event and clean-up passes find layers through this list, so an effect set without
    // it would be drawn at most, but never stepped.
    room->AddEffectLayerID(layer->m_id);
}

void ReleaseLayerEffect(CLayer* layer) {
    RValue none{};
    none.kind = KIND_UNDEFINED;
    layer->SetEffect(&none);
}

bool CallEffect(const RValue* effect, const char* method, int32_t layerID) {
    ZVObjectBase* host = EffectsManager::GetEffectFromRValue(effect);
    // The result says whether the layer has an effect host, not whether the method exists: a host
    // lacking the method still gives true.
    if (!host) return false;
    RValue arg{};
    arg.kind = KIND_INT32;
    arg.v32 = layerID;
    CallObjectFunc(host, method, 1, &arg);
    return true;
}

}  // namespace

bool CallObjectFunc(ZVObjectBase* obj, const char* name, int argc, RValue* args) {
    if (!obj || !name || !obj->HasValue(name)) return false;
    const RValue* member = obj->FindValue(name);
    // Just members that hold a script reference are called; a number or plain struct under the
    // same name counts as no method. False therefore means that nothing ran.
    if (!member || KIND_OF(member) != KIND_STRUCT || !member->pObj || member->pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return false;
    // A copy: the method may replace itself.
    RValue method{};
    COPY_RValue(&method, member);
    RValue result{};
    Call_RValue(obj, &result, &method, argc, args);
    FREE_RValue(&result);
    FREE_RValue(&method);
    return true;
}

void Effects_Link() {
    // Starts from the hooks already in place and changes one, so those set by other parts survive.
    LayerDrawHooks hooks = LayerDraw_Hooks();
    hooks.callEffect = CallEffect;
    LayerDraw_SetHooks(hooks);
}

void EffectsManager::SetupLayerEffect(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    // An explicit description in the room data wins over the layer's name. It replaces whatever
    // effect the layer had, whereas the name-based path below leaves an existing effect in place.
    if (const CLayerEffectInfo* d = layer->m_pEffectInfo) {
        EffectInstance* fx = CreateNewEffectInstance(d->m_pType, false);
        if (!fx) return;
        SetLayerEffect(room, layer, fx);
        for (int32_t i = 0; i < d->m_paramCount; ++i) {
            // Room values go on top of the defaults that creation has already written, so a
            // parameter absent from the room data keeps its default.
            const CLayerEffectInfo::Param& p = d->m_pParams[i];
            fx->SetParam(p.m_pName, p.m_type, p.m_count, ValuesOf(p));
        }
        SetSingleLayer(fx->m_pHost, d->m_singleLayerOnly ? 1 : 0);
        return;
    }
    if (!EffectLayerName(layer->m_pName) || KIND_OF(&layer->m_effect) != KIND_UNDEFINED) return;
    // A layer called "effect_rain" asks for the definition "_effect_rain", whose prefix
    // GetEffectInfo recognises.
    const std::string kind = std::string("_") + layer->m_pName;
    EffectInstance* fx = CreateNewEffectInstance(kind.c_str(), false);
    if (!fx) return;
    SetLayerEffect(room, layer, fx);
    SetSingleLayer(fx->m_pHost, 0);
}

void EffectsManager::SetupRoomEffects(CRoom* room) {
    if (!room) room = Run_Room;
    if (!room) return;
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext) SetupLayerEffect(room, l);
}

void EffectsManager::SetupEffectInfo() {
    for (int r = 0; r < Room_Number(); ++r) {
        CRoom* room = Room_Data(r);
        if (!room) continue;
        for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext) {
            if (!l->m_pEffectInfo) {
                if (!EffectLayerName(l->m_pName)) continue;
                // Caches the definition even if the layer ends up with no effect, for instance
                // because the script or shader is missing.
                GetEffectInfo((std::string("_") + l->m_pName).c_str());
            }
            SetupLayerEffect(room, l);
        }
    }
}

void EffectsManager::CleanLayerEffect(CRoom*, CLayer* layer) {
    if (layer) ReleaseLayerEffect(layer);
}

void EffectsManager::CleanRoomEffects(CRoom* room) {
    if (!room) room = Run_Room;
    if (!room) return;
    // A layer may have gone since its id was recorded, so an id that finds nothing is skipped. The
    // list is cleared after the walk, because this loop reads it directly.
    for (int32_t id : room->m_effectLayerIDs)
        if (CLayer* l = CLayerManager::GetLayerFromID(room, id)) CleanLayerEffect(room, l);
    room->ClearEffectLayerIDs();
}

void EffectsManager::ClearEffectsFromRooms() {
    for (int r = 0; r < Room_Number(); ++r) CleanRoomEffects(Room_Data(r));
    // The running room is cleaned as well, in case it is not among the listed ones; a second pass
    // over the same room finds its list already empty.
    if (Run_Room) CleanRoomEffects(Run_Room);
}

void EffectsManager::Init() {
    if (m_initialised) return;
    if (m_pDummyInstance) RemoveGlobalObject(m_pDummyInstance);
    // The dummy must exist before SetupEffectInfo, which may construct script effects with it as
    // self. It is added to the global objects, and Clean takes it out again.
    m_pDummyInstance = CInstance::Alloc(0, 0, 0, g_DummyObjectIndex, false);
    AddGlobalObject(m_pDummyInstance);
    SetupEffectInfo();
    m_initialised = true;
}

void EffectsManager::Clean() {
    // Effects are released while the dummy instance still exists. Definitions are kept, so a later
    // Init can build from them again; dropping them is left to Clear.
    ClearEffectsFromRooms();
    if (m_pDummyInstance) RemoveGlobalObject(m_pDummyInstance);
    m_pDummyInstance = nullptr;
    FreeTempSurfaces();
    m_initialised = false;
}

void EffectsManager::StepEffectsForRoom(CRoom* room) {
    if (!room) room = Run_Room;
    if (!room) return;
    // A step may change the list: walk a copy.
    const std::vector<int32_t> ids = room->m_effectLayerIDs;
    for (int32_t id : ids) {
        CLayer* l = CLayerManager::GetLayerFromID(room, id);
        if (!l) continue;
        // The enabled flag is taken over once per step, before the visibility test, so hidden
        // layers are updated too. Switching an effect on or off between steps shows in
        // m_effectApplied from the next step.
        l->m_effectApplied = l->m_effectEnabled;
        if (!l->m_visible || !l->m_effectApplied || !IsRValueAnEffect(&l->m_effect)) continue;
        auto* fx = static_cast<EffectInstance*>(l->m_effect.pObj);
        // One effect may sit on several layers but steps once per pass. The frame is recorded
        // before the call, so it holds even if the method throws the layers about.
        if (fx->m_lastStepFrame == m_frame) continue;
        fx->m_lastStepFrame = m_frame;
        CallObjectFunc(fx->m_pHost, "step", 0, nullptr);
    }
    // Runs before the counter moves on, so a surface released during this pass has an age of 0.
    // Both lines are skipped when there is no room, and surfaces then do not age.
    CleanupOldTempSurfaces();
    ++m_frame;
}

void EffectsManager::ExecuteEffectEventsForRoom(const char* event, CRoom* room, bool onlyVisible) {
    if (!room) room = Run_Room;
    if (!room) return;
    // A copy, since an event may add or remove effect layers. Unlike the step, this does not check
    // the enabled flag, and an effect shared by two layers gets the event twice.
    const std::vector<int32_t> ids = room->m_effectLayerIDs;
    for (int32_t id : ids) {
        CLayer* l = CLayerManager::GetLayerFromID(room, id);
        if (!l || (onlyVisible && !l->m_visible)) continue;
        if (ZVObjectBase* host = GetEffectFromRValue(&l->m_effect)) CallObjectFunc(host, event, 0, nullptr);
    }
}

// ---- temporary surfaces -----------------------------------------------------------

namespace {
constexpr int kTempSurfaceFormat = 6;  // rgba8unorm
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height) {
    for (const std::unique_ptr<TempSurface>& t : m_tempSurfaces) {
        // Reuse needs an exact size match and a surface that still exists. A reused surface is not
        // cleared here, so the caller should expect the previous user's pixels.
        if (t && !t->inUse && t->width == width && t->height == height && GR_Surface_Exists(t->surface)) {
            t->inUse = true;
            return t->surface;
        }
    }
    const int32_t surface = GR_Surface_Create(width, height, -1, kTempSurfaceFormat);
    m_tempSurfaces.push_back(std::make_unique<TempSurface>(TempSurface{width, height, surface, -1, true}));
    return surface;
}

void EffectsManager::ReleaseTempSurface(int32_t surface) {
    for (const std::unique_ptr<TempSurface>& t : m_tempSurfaces) {
        if (!t || t->surface != surface) continue;
        if (t->inUse) {
            t->inUse = false;
            // Starts the surface's waiting time; until CleanupOldTempSurfaces drops it,
            // AcquireTempSurface can hand it out again.
            t->releaseFrame = m_frame;
        } else {
            dbg_csol.Output("Trying to release temp surface %s which isn't in use\n", std::to_string(surface).c_str());
        }
    }
}

int32_t EffectsManager::CleanupOldTempSurfaces() {
    size_t i = 0;
    while (i < m_tempSurfaces.size()) {
        std::unique_ptr<TempSurface>& t = m_tempSurfaces[i];
        // A surface released in frame 10 is kept at the end of frames 10 and 11, with ages 0 and
        // 1, and freed at the end of frame 12. One that is taken every frame is thus reused
        // instead of recreated. A record whose surface no longer exists goes at once, even when
        // marked in use.
        const bool keep = t && (t->inUse || m_frame - t->releaseFrame <= 1) && GR_Surface_Exists(t->surface);
        if (keep) {
            ++i;
            continue;
        }
        if (t && GR_Surface_Exists(t->surface)) GR_Surface_Free(t->surface, false);
        // The last record takes the slot, which is looked at again.
        t = std::move(m_tempSurfaces.back());
        m_tempSurfaces.pop_back();
    }
    return int32_t(m_tempSurfaces.size());
}

// Frees surfaces still in use as well, so ids from AcquireTempSurface are no longer valid after
// this.
void EffectsManager::FreeTempSurfaces() {
    for (const std::unique_ptr<TempSurface>& t : m_tempSurfaces)
        if (t && GR_Surface_Exists(t->surface)) GR_Surface_Free(t->surface, false);
    m_tempSurfaces.clear();
}

// ---- struct members ---------------------------------------------------------------

RValue* GetObjectVar(ZVObjectBase* obj, const char* name, bool* found) {
    // A null object or name counts as "not found", which lets the typed readers below pass their
    // arguments on unchecked. The pointer returned is the member itself, not a copy.
    const bool has = obj && name && obj->HasValue(name);
    if (found) *found = has;
    return has ? obj->FindValue(name) : nullptr;
}

void GetObjectVar(RValue* result, ZVObjectBase* obj, const char* name) {
    if (!result) return;
    RValue* member = GetObjectVar(obj, name, nullptr);
    RValue copy{};
    if (member)
        COPY_RValue(&copy, member);
    else
        copy.kind = KIND_UNDEFINED;
    // The old result is freed after the copy is made, because `result` may be the very member
    // being read.
    FREE_RValue(result);
    *result = copy;
}

const char* GetObjectString(ZVObjectBase* obj, const char* name, const char* defaultValue, bool* found) {
    RValue* member = GetObjectVar(obj, name, found);
    // The default covers a missing member alone. One of another type goes through the converter,
    // as in the int and float readers below.
    return member ? ZVGetString(member, 0) : defaultValue;
}

int32_t GetObjectInt(ZVObjectBase* obj, const char* name, int32_t defaultValue, bool* found) {
    RValue* member = GetObjectVar(obj, name, found);
    return member ? ZVGetInt32(member, 0) : defaultValue;
}

float GetObjectFloat(ZVObjectBase* obj, const char* name, float defaultValue, bool* found) {
    RValue* member = GetObjectVar(obj, name, found);
    return member ? ZVGetFloat(member, 0) : defaultValue;
}

RefDynamicArrayOfRValue* GetObjectArray(ZVObjectBase* obj, const char* name, bool* found) {
    RValue* member = GetObjectVar(obj, name, found);
    // `found` reports that the member exists, not that it is an array: for a member holding a
    // number it is true while the result is null.
    return member && KIND_OF(member) == KIND_ARRAY ? member->pRefArray : nullptr;
}
