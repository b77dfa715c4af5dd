// Animation curves: the three script structs, the sampling of a channel's
// control points into cached points, evaluation, the curve table and the
// "ACRV" chunk.
#include "runtime/sequences/AnimCurve.h"
#include "runtime/core/objects/PropertyIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/gc/UncollectedObjects.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/DataFileView.h"

// Samples curves made of control points into cached (x, value) pairs and evaluates them by binary
// search and straight-line interpolation. A curve holds channels and a channel holds points, and
// script properties read and write these objects through prototypes shared by kind. An edit stamps
// the object with a change index; a channel compares its own stamp with those of its points when
// it is next read, and resamples if one is newer or its cache is empty. The global table gives
// curves their ids and is filled from the chunk or slot by slot. Who frees an object depends on
// whether garbage collection is on and whether the object holds a collector slot.
CAnimCurveManager g_AnimCurveManager;

namespace {

// One prototype pointer for each struct kind. It starts null, and the constructors below pass its
// address to the shared-prototype routine, so objects of a kind use one property table instead of
// carrying their own.
ZVObjectBase* g_pCurvePointPrototype = nullptr;
ZVObjectBase* g_pChannelPrototype = nullptr;
ZVObjectBase* g_pCurvePrototype = nullptr;

// Getters and setters go into the property tables as untyped pointers, so the compiler no longer
// checks their signatures there. A routine added to a table must have the same parameter list as
// the ones beside it.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// Each row is the script name, then the getter, then the setter. Swapping the two routines would
// still compile, because both are untyped by then.
const SharedPrototypeProperty kPointProperties[] = {
    {"posx", Routine(&CurvePoint_prop_GetX), Routine(&CurvePoint_prop_SetX)},
    {"value", Routine(&CurvePoint_prop_GetValue), Routine(&CurvePoint_prop_SetValue)},
};
const SharedPrototypeProperty kChannelProperties[] = {
    {"name", Routine(&AnimCurveChannel_prop_GetName), Routine(&AnimCurveChannel_prop_SetName)},
    {"type", Routine(&AnimCurveChannel_prop_GetType), Routine(&AnimCurveChannel_prop_SetType)},
    {"iterations", Routine(&AnimCurveChannel_prop_GetIterations), Routine(&AnimCurveChannel_prop_SetIterations)},
    {"points", Routine(&AnimCurveChannel_prop_GetPoints), Routine(&AnimCurveChannel_prop_SetPoints)},
};
const SharedPrototypeProperty kCurveProperties[] = {
    {"name", Routine(&AnimCurve_prop_GetName), Routine(&AnimCurve_prop_SetName)},
    {"channels", Routine(&AnimCurve_prop_GetChannels), Routine(&AnimCurve_prop_SetChannels)},
};

// Takes the row count from the array's type, so adding a row to a table needs no second edit. A
// pointer passed here by mistake fails to compile.
template <size_t N>
int32_t CountOf(const SharedPrototypeProperty (&)[N]) {
    return int32_t(N);
}

// The smooth generator's scratch pairs: reused, only growing.
std::vector<float> g_ScratchPoints;

// Samples taken between two control points stop here, however many
// iterations the channel asks for. At this spacing the straight lines
// between samples lie closer to a curve of any ordinary shape than a float
// can tell apart, so no sound curve gains from more; above it a count from a
// script or a file would only grow the cache until memory ran out, and the
// Bezier generator's doubled count would overflow.
constexpr int32_t kMaxSegmentIterations = int32_t(1) << 15;

// Limits the count from above only: 100000 becomes 32768, while zero and negative counts pass
// through, and both generators test for those themselves. The Bezier generator doubles the result,
// which is then at most 65536.
int32_t SegmentIterations(int32_t iterations) { return std::min(iterations, kMaxSegmentIterations); }

// Gives the next knot of the Catmull-Rom spline: the previous knot plus the distance between two
// points raised to alpha. With alpha 0.5 and points 0.5 apart the squared distance is 0.25, and
// 0.25^0.25 adds about 0.707, the square root of 0.5.
double CatmullRomTime(double t, float x0, float y0, float x1, float y1, double alpha) {
    const float dx = x1 - x0, dy = y1 - y0;
    float d2 = dx * dx + dy * dy;
    // Coinciding points would give two equal knots and a division by zero in the interpolation.
    // The substitute makes the gap 0.0001^0.25 = 0.1 at alpha 0.5. The duplicated end points of a
    // channel depend on this.
    if (d2 == 0.0f) d2 = 0.0001f;
    // d^alpha with d the distance, from the squared distance.
    return t + std::pow(double(d2), alpha * 0.5);
}

// The kind test is what makes the downcast valid, since a property routine can be handed an object
// of another kind. Callers treat null as nothing to do and return the result as it came in.
template <typename T>
T* ObjectOf(CInstance* self, int32_t kind) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    return obj && obj->m_kind == kind ? static_cast<T*>(obj) : nullptr;
}

// The position of the index differs by routine: getters pass 0, setters pass 1 because the new
// value comes first. When this returns true the property routines stop without reading or changing
// the object.
bool IndexedScalar(ZVRValue** args, int at) { return PropertyIndexedScalar(args, at); }

using resultset::SetNumber;

// Releases what the value held before overwriting it, so the caller must pass an initialised
// value. A null object, such as an empty slot in a list, becomes undefined.
void SetStructValue(RValue& v, ZVObjectBase* obj) {
    FREE_RValue(&v);
    v.flags = 0;
    if (!obj) {
        v.kind = KIND_UNDEFINED;
        return;
    }
    v.pObj = obj;
    v.kind = KIND_STRUCT;
}

void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    if (text)
        ZVCreateString(&result, text);
    else
        result.kind = KIND_UNDEFINED;
}

// The text of a property value: a string's own text, or null for anything else.
const char* TextOf(const RValue* v) { return v && KIND_OF(v) == KIND_STRING ? RValueStringText(v) : nullptr; }

// A getter of a list property: the whole list as a new array, or one entry.
template <typename T>
void GetList(RValue& result, const std::vector<T*>& list, ZVRValue** args) {
    // With no index the script gets a new array holding references to the same structs. Changing
    // that array leaves the channel's or curve's own list alone, but changing a struct in it
    // changes the shared one.
    const int64_t index = PropertyIndexArg(args, 0);
    if (index != int64_t(ARRAY_INDEX_NONE)) {
        if (index < 0 || index >= int64_t(list.size())) {
            ZVError("Trying to access entry %d in an array with %d elements", int(index), int(list.size()));
            return;
        }
        SetStructValue(result, list[size_t(index)]);
        return;
    }
    resultset::SetNewArray(result, 0);
    // Filling from the highest index down makes the first store reach the full length, so the
    // later ones land inside the array. Null entries are kept as undefined, which preserves the
    // positions of the others.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        RValue v{};
        v.pObj = list[size_t(i)];
        v.kind = list[size_t(i)] ? KIND_STRUCT : KIND_UNDEFINED;
        SET_RValue(&result, &v, nullptr, i);
    }
}

// A setter of a list property. Whole array: every element must be of the
// kind, else nothing changes. One entry: an existing index or the next one.
// Returns true when the list changed.
template <typename T>
bool SetList(std::vector<T*>& list, ZVRValue** args, int32_t kind, const char* property, const char* what,
             ZVObjectBase* container) {
    if (!args || !args[0]) return false;
    const RValue* value = args[0];
    const int64_t index = PropertyIndexArg(args, 1);
    if (index == int64_t(ARRAY_INDEX_NONE)) {
        if (KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return false;  // anything else is ignored
        const RefDynamicArrayOfRValue* a = value->pRefArray;
        if (a->m_length > 0 && !a->m_items) {
            ZVError("Invalid array passed to %s property", property);
            return false;
        }
        // The whole array is checked before the list is touched, so a bad entry at the end cannot
        // leave a half-replaced list behind.
        for (int32_t i = 0; i < a->m_length; ++i) {
            const RValue& e = a->m_items[i];
            if (KIND_OF(&e) != KIND_STRUCT || !e.pObj || e.pObj->m_kind != kind) {
                ZVError("Entry %d in array passed to %s property is not %s", i, property, what);
                return false;
            }
        }
        // The old entries are set aside so they can be compared with the new list afterwards. With
        // old entries A, B, C and an array B, D, B, the list becomes B, D, B and, with collection
        // off, A and C are freed.
        std::vector<T*> replaced;
        replaced.swap(list);
        for (int32_t i = 0; i < a->m_length; ++i) {
            list.push_back(static_cast<T*>(a->m_items[i].pObj));
            DeterminePotentialRoot(container, a->m_items[i].pObj);
        }
        // With collection off the container owns its entries: those the new
        // list no longer holds have no other owner and go now (each once).
        if (!g_fGarbageCollection) {
            std::vector<T*> gone;
            for (T* old : replaced)
                if (old && std::find(list.begin(), list.end(), old) == list.end() &&
                    std::find(gone.begin(), gone.end(), old) == gone.end())
                    gone.push_back(old);
            for (T* old : gone) ZVObjectBase::Free(old, true);
        }
        return true;
    }
    if (KIND_OF(value) != KIND_STRUCT || !value->pObj || value->pObj->m_kind != kind) {
        ZVError("Parameter passed to %s property is not %s", property, what);
        return false;
    }
    // With three entries, indices 0 to 3 are accepted: 0 to 2 overwrite and 3 appends. Refusing
    // larger ones means a script cannot leave gaps in the list.
    if (index < 0 || index > int64_t(list.size())) {
        ZVError(
            "Array index %d passed to %s property is invalid\nYou can only overwrite an existing entry or add a new "
            "one just following the existing entries",
            int(index), property);
        return false;
    }
    if (index == int64_t(list.size()))
        list.push_back(static_cast<T*>(value->pObj));
    else
        list[size_t(index)] = static_cast<T*>(value->pObj);
    DeterminePotentialRoot(container, value->pObj);
    return true;
}

}  // namespace

// ---- the structs ------------------------------------------------------------------

CCurvePoint::CCurvePoint() : CSequenceBaseClass(OBJECT_KIND_ANIMCURVEPOINT) {
    JS_SharedPrototypeObjectConstructor(this, &g_pCurvePointPrototype, "CurvePoint", "CurvePointPrototype",
                                        kPointProperties, CountOf(kPointProperties));
}

// Script variables are released while the object is still whole, and then the object deletes
// itself, so the caller must not use the pointer afterwards.
void CCurvePoint::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}

void CCurvePoint::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

CAnimCurveChannel::CAnimCurveChannel() : CSequenceBaseClass(OBJECT_KIND_ANIMCURVECHANNEL) {
    JS_SharedPrototypeObjectConstructor(this, &g_pChannelPrototype, "AnimationCurveChannel",
                                        "AnimationCurveChannelPrototype", kChannelProperties,
                                        CountOf(kChannelProperties));
}

namespace {

// With collection off nothing else frees a container's parts: it deletes
// each part it holds once (a part held twice is freed once).
template <typename Part>
void FreeParts(std::vector<Part*>& parts) {
    // While collection is on, the parts may be shared with scripts or already swept, so a
    // container's destructor must not touch them.
    if (g_fGarbageCollection) return;
    std::vector<Part*> distinct;
    for (Part* part : parts)
        if (part && std::find(distinct.begin(), distinct.end(), part) == distinct.end()) distinct.push_back(part);
    // The list is emptied before the parts go, so no freed pointer can be reached through it while
    // they are being destroyed.
    parts.clear();
    for (Part* part : distinct) ZVObjectBase::Free(part, true);
}

}  // namespace

// The channel owns its name in both modes, but its points only while collection is off.
CAnimCurveChannel::~CAnimCurveChannel() {
    ZVStrFree(name);
    FreeParts(points);
}

void CAnimCurveChannel::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}

void CAnimCurveChannel::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

bool CAnimCurveChannel::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    // Points are reachable for the collector through this list, not through script variables, so
    // they have to be reported here. Otherwise a point no script refers to could be collected
    // while the channel still samples it.
    for (CCurvePoint* p : points)
        if (p) AddGCRefObj(p, false, this);
    return true;
}

void CAnimCurveChannel::SetName(const char* text) {
    // The copy is made before the old name is freed, so passing the channel's own current name
    // works. Null leaves the channel without a name.
    char* copy = text ? ZVStrDup(text) : nullptr;
    ZVStrFree(name);
    name = copy;
}

// Storing beyond the end fills the gap with nulls: index 4 in an empty list gives five entries,
// four of them null. Sampling skips nulls, so gaps have no effect on the shape. A negative index
// is ignored.
void CAnimCurveChannel::SetPoint(int32_t index, CCurvePoint* point) {
    if (index < 0) return;
    if (size_t(index) >= points.size()) points.resize(size_t(index) + 1, nullptr);
    points[size_t(index)] = point;
    if (point) DeterminePotentialRoot(this, point);
}

// The comparison is strict: a point whose stamp equals the channel's counts as already sampled.
// This is why the stamp given to the channel after a rebuild matters.
bool CAnimCurveChannel::AnyPointDirty() const {
    for (const CCurvePoint* p : points)
        if (p && p->changeIndex > changeIndex) return true;
    return false;
}

// Scans the points at most once per value of the global change counter and remembers the answer,
// so repeated evaluation between edits costs two comparisons. An empty cache skips the memo, which
// is how a scrubbed cache gets rebuilt although no point has changed.
bool CAnimCurveChannel::NeedsRegen() {
    if (cachedPoints.empty()) return true;
    if (m_regenCheckIndex < g_CurrSeqObjChangeIndex) {
        m_regenCheckIndex = g_CurrSeqObjChangeIndex;
        m_pointsNewer = AnyPointDirty();
    }
    return m_pointsNewer;
}

// Unlike BringUpToDate this scans the points directly, without the memo, and does not react to a
// cache that is merely empty.
void CAnimCurveChannel::UpdateDirtiness() {
    if (AnyPointDirty()) UpdateCachedPoints(false, true, true);
}

void CAnimCurveChannel::BringUpToDate() {
    if (!NeedsRegen()) return;
    // The rebuild raises the stamp to the newest point's. Taking the counter
    // itself would equal the stamp of the very next change to a point, and
    // that change would never be seen.
    UpdateCachedPoints(false, true, true);
}

// Types other than smooth and Bezier copy the points as they are, and the straight lines between
// them are drawn by Evaluate. The cache is emptied first, so a generator that gives up for lack of
// points leaves it empty rather than stale.
void CAnimCurveChannel::UpdateCachedPoints(bool extraSegments, bool clampX, bool normalise) {
    cachedPoints.clear();
    if (type == ANIMCURVE_SMOOTH)
        ComputeCatmullRom(extraSegments, clampX, normalise);
    else if (type == ANIMCURVE_BEZIER)
        ComputeBezier();
    else
        for (const CCurvePoint* p : points)
            if (p) cachedPoints.push_back({p->posx, p->value});
    // Raises the channel's stamp to the newest stamp among its points and does not lower it. With
    // the channel at 5 and points at 3, 9 and 7 it ends at 9, and AnyPointDirty is then false
    // until a point gets a stamp above 9.
    for (const CCurvePoint* p : points)
        if (p && p->changeIndex > changeIndex) changeIndex = p->changeIndex;
    m_pointsNewer = false;
}

void CAnimCurveChannel::ComputeCatmullRom(bool extraSegments, bool clampX, bool normalise) {
    // Empty entries take no part in the curve.
    std::vector<const CCurvePoint*> pts;
    for (const CCurvePoint* p : points)
        if (p) pts.push_back(p);
    const int32_t n = int32_t(pts.size());
    // The cache stays empty here, so Evaluate returns 0, and the next read tries again and writes
    // the message again.
    if (n <= 1) {
        dbg_csol.Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        return;
    }
    // The n points sit in pairs 1 to n, with one extra pair at either end. The buffer is shared by
    // all channels, so its contents are valid only within this call and two channels cannot be
    // sampled at the same time.
    if (g_ScratchPoints.size() < size_t(n + 2) * 2) g_ScratchPoints.resize(size_t(n + 2) * 2);
    float* s = g_ScratchPoints.data();
    float scale = 1, offset = 0;
    if (normalise) {
        // The maximum starts at the smallest positive float, so a channel of
        // negative values is measured up to 0.
        float hi = FLT_MIN, lo = FLT_MAX;
        for (const CCurvePoint* p : pts) {
            hi = std::max(hi, p->value);
            lo = std::min(lo, p->value);
        }
        // Knot spacing depends on x and value together, so values in the hundreds would swamp x
        // distances. Values from 0 to 200 are divided by 200, while a range of 0.4 keeps scale 1
        // because small ranges are not stretched. The output line multiplies back and adds the
        // offset.
        scale = std::max(hi - lo, 1.0f);
        offset = lo;
    }
    for (int32_t i = 0; i < n; ++i) {
        s[2 * (i + 1)] = pts[size_t(i)]->posx;
        s[2 * (i + 1) + 1] = (pts[size_t(i)]->value - offset) / scale;
    }
    // The end points are repeated because a segment needs a neighbour on both sides. The first and
    // last segments thus have a zero-length outer step, which CatmullRomTime turns into a small
    // positive one.
    s[0] = s[2];
    s[1] = s[3];
    s[2 * (n + 1)] = s[2 * n];
    s[2 * (n + 1) + 1] = s[2 * n + 1];
    const int32_t segments = extraSegments ? n + 2 : n - 1;
    // The second condition keeps P3 within the n + 2 pairs whichever segment count was asked for.
    // With four points the pairs run from 0 to 5, so j stops at 2 and there are three segments.
    for (int32_t j = 0; j < segments && j + 3 <= n + 1; ++j) {
        const float* P0 = s + 2 * j;
        const float* P1 = P0 + 2;
        const float* P2 = P0 + 4;
        const float* P3 = P0 + 6;
        const double t0 = 0;
        const double t1 = CatmullRomTime(t0, P0[0], P0[1], P1[0], P1[1], 0.5);
        const double t2 = CatmullRomTime(t1, P1[0], P1[1], P2[0], P2[1], 0.5);
        const double t3 = CatmullRomTime(t2, P2[0], P2[1], P3[0], P3[1], 0.5);
        const int32_t samples = SegmentIterations(iterations);
        if (samples <= 0) continue;
        const double step = (t2 - t1) / samples;
        float prevX = P1[0];
        for (int32_t k = 0; k < samples; ++k) {
            // Starts exactly on P1 and stops one step before P2, since the next segment begins
            // there and the shared point would otherwise be stored twice. With 4 points and 10
            // iterations this gives 30 samples, and the closing point makes 31.
            const double t = t1 + k * step;
            float A1[2], A2[2], A3[2], B1[2], B2[2], R[2];
            for (int c = 0; c < 2; ++c) {
                // Repeated linear interpolation: three blends of neighbouring points, then two,
                // then one. At t = t1 A1 and A2 both equal P1, so B1 and the result do too, and
                // the curve passes through its control points.
                A1[c] = float(((t1 - t) * P0[c] + (t - t0) * P1[c]) / (t1 - t0));
                A2[c] = float(((t2 - t) * P1[c] + (t - t1) * P2[c]) / (t2 - t1));
                A3[c] = float(((t3 - t) * P2[c] + (t - t2) * P3[c]) / (t3 - t2));
            }
            for (int c = 0; c < 2; ++c) {
                B1[c] = float(((t2 - t) * A1[c] + (t - t0) * A2[c]) / (t2 - t0));
                B2[c] = float(((t3 - t) * A2[c] + (t - t1) * A3[c]) / (t3 - t1));
            }
            for (int c = 0; c < 2; ++c) R[c] = float(((t2 - t) * B1[c] + (t - t1) * B2[c]) / (t2 - t1));
            float x = R[0];
            if (clampX) {
                // Holds x between the previous sample and the segment's end, because the spline
                // can swing backwards and the binary search in Evaluate needs ascending x. prevX
                // restarts at P1 for each segment.
                x = std::min(std::max(x, prevX), P2[0]);
                prevX = x;
            }
            cachedPoints.push_back({x, R[1] * scale + offset});
        }
    }
    // Adds the segment end that the sampling loop leaves out, using the original value so that no
    // rounding from the scaling creeps in. With a zero or negative iteration count this is the
    // only sample, and the channel becomes constant.
    if (!extraSegments) cachedPoints.push_back({pts.back()->posx, pts.back()->value});
}

void CAnimCurveChannel::ComputeBezier() {
    std::vector<const CCurvePoint*> pts;
    for (const CCurvePoint* p : points)
        if (p) pts.push_back(p);
    const size_t n = pts.size();
    if (n <= 1) {
        dbg_csol.Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        return;
    }
    if (iterations >= 1) {
        // A Bezier segment gets twice the channel's iterations: 16 gives 32 steps of 1/32, so
        // three points produce 64 samples plus the closing point.
        const int32_t steps = 2 * SegmentIterations(iterations);
        const float dt = 1.0f / float(steps);
        for (size_t j = 0; j + 1 < n; ++j) {
            const CCurvePoint& P = *pts[j];
            const CCurvePoint& Q = *pts[j + 1];
            // Handles are offsets from their own point, not absolute positions. The segment uses
            // the outgoing handle of its first point and the incoming one of its second, and with
            // zero handles the control points coincide with the ends.
            const float c1x = P.posx + P.outHandleX, c1y = P.value + P.outHandleY;
            const float c2x = Q.posx + Q.inHandleX, c2y = Q.value + Q.inHandleY;
            for (int32_t k = 0; k < steps; ++k) {
                const float t = float(k) * dt, u = 1 - t;
                const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                cachedPoints.push_back(
                    {a * P.posx + b * c1x + c * c2x + d * Q.posx, a * P.value + b * c1y + c * c2y + d * Q.value});
            }
        }
    }
    cachedPoints.push_back({pts.back()->posx, pts.back()->value});
}

// The pointer refers to the channel's own cache and holds until the next rebuild or scrub. The
// count can be 0, so it has to be looked at before the pointer is read.
const CachedPoint* CAnimCurveChannel::GetCachedPoints(int32_t* count) {
    BringUpToDate();
    if (count) *count = int32_t(cachedPoints.size());
    return cachedPoints.data();
}

float CAnimCurveChannel::Evaluate(float pos) {
    BringUpToDate();
    const int32_t count = int32_t(cachedPoints.size());
    // Too few samples to interpolate: nothing, or the one value there is.
    if (count == 0) return 0;
    if (count == 1) return cachedPoints[0].value;
    // Positions are limited to 0 to 1, whatever x range the points cover. If the samples cover
    // less than that, a position outside them continues the line of the nearest end segment.
    pos = std::min(std::max(pos, 0.0f), 1.0f);
    const CachedPoint* c = cachedPoints.data();
    int32_t lo = 0;
    if (count > 2) {
        // Halves the range until lo and hi are neighbours. With x at 0, 0.25, 0.5, 0.75, 1 and pos
        // 0.6, mid 2 moves lo to 2, mid 3 moves hi to 3, and lo = 2 remains. The value is then
        // taken 0.4 of the way from 0.5 to 0.75.
        int32_t hi = count - 1;
        int32_t mid = hi >> 1;
        for (;;) {
            if (c[mid].x > pos)
                hi = mid;
            else
                lo = mid;
            const int32_t next = (lo + hi) >> 1;
            if (next == lo) break;
            mid = next;
        }
    }
    lo = std::min(lo, count - 2);
    const CachedPoint& P = c[lo];
    const CachedPoint& Q = c[lo + 1];
    // Two samples at the same x form a vertical step. Returning the first value avoids dividing by
    // zero.
    if (P.x == Q.x) return P.value;
    return P.value + (Q.value - P.value) * (pos - P.x) / (Q.x - P.x);
}

CAnimCurve::CAnimCurve() : CSequenceBaseClass(OBJECT_KIND_ANIMCURVE) {
    JS_SharedPrototypeObjectConstructor(this, &g_pCurvePrototype, "AnimationCurve", "AnimationCurvePrototype",
                                        kCurveProperties, CountOf(kCurveProperties));
}

CAnimCurve::~CAnimCurve() {
    ZVStrFree(name);
    FreeParts(channels);
}

// Takes the curve out of the table before it is torn down, so an id lookup cannot return a dying
// curve. If FreeCurve has already done so, Forget finds id -1 and returns.
void CAnimCurve::PreFree() {
    g_AnimCurveManager.Forget(this);
    ZVObjectBase::PreFree();
}

void CAnimCurve::Free(bool) { FreeAndDelete(); }

void CAnimCurve::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

bool CAnimCurve::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    for (CAnimCurveChannel* ch : channels)
        if (ch) AddGCRefObj(ch, false, this);
    return true;
}

void CAnimCurve::SetChannel(int32_t index, CAnimCurveChannel* channel) {
    if (index < 0) return;
    if (size_t(index) >= channels.size()) channels.resize(size_t(index) + 1, nullptr);
    channels[size_t(index)] = channel;
    if (channel) DeterminePotentialRoot(this, channel);
}

void CAnimCurve::SetName(const char* text) {
    char* copy = text ? ZVStrDup(text) : nullptr;
    ZVStrFree(name);
    name = copy;
}

void CAnimCurve::UpdateDirtiness() {
    // Channels are compared with the stamp the curve had on entry, since the curve's own stamp may
    // rise during the loop. With the curve at 5 and dirty channels at 9 and 7, it ends at the
    // highest, 9.
    const int32_t mine = changeIndex;
    for (CAnimCurveChannel* ch : channels)
        if (ch && ch->IsDirty(mine) && ch->changeIndex > changeIndex) changeIndex = ch->changeIndex;
}

namespace {

// While collection is on, the parts of a curve that hold no slot of the
// collector's table (made with it, off the main thread) are out of the
// collector's reach: frees each of them once and drops it from its holder.
// Parts that hold a slot stay for the collector. Only for a curve that has
// no slot itself: the collector's sweep releases slots before it frees, so
// a part of a swept curve may look slotless and be gone already.
void FreeSlotlessPoints(std::vector<CCurvePoint*>& points) {
    std::vector<CCurvePoint*> distinct;
    // Every entry that refers to a slotless point is set to null, duplicates included, while the
    // point itself is noted once for freeing. The holder therefore keeps no pointer to what is
    // freed next.
    for (CCurvePoint*& p : points) {
        if (!p || p->m_slot >= 0) continue;
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
        p = nullptr;
    }
    for (CCurvePoint* p : distinct) {
        GC_ForgetUncollected(p);
        ZVObjectBase::Free(p, true);
    }
}

void FreeSlotlessParts(std::vector<CAnimCurveChannel*>& channels) {
    std::vector<CAnimCurveChannel*> distinct;
    for (CAnimCurveChannel*& ch : channels) {
        if (!ch || ch->m_slot >= 0) continue;
        if (std::find(distinct.begin(), distinct.end(), ch) == distinct.end()) distinct.push_back(ch);
        ch = nullptr;
    }
    for (CAnimCurveChannel* ch : distinct) {
        // The points go first, because their list is a member of the channel and can no longer be
        // read once the channel is freed.
        FreeSlotlessPoints(ch->points);
        GC_ForgetUncollected(ch);
        ZVObjectBase::Free(ch, true);
    }
}

}  // namespace

// ---- the table --------------------------------------------------------------------

CAnimCurve* CAnimCurveManager::GetNewCurve() {
    auto* curve = new CAnimCurve();
    // The table grows when the count reaches its size: 0 to 1, then doubling. The search below
    // takes the lowest empty slot, so the id of a freed curve is used again and should not be kept
    // as a lasting name for it.
    if (m_count >= int32_t(m_curves.size())) m_curves.resize(m_count == 0 ? 1 : size_t(m_count) * 2, nullptr);
    for (size_t i = 0; i < m_curves.size(); ++i) {
        if (m_curves[i]) continue;
        m_curves[i] = curve;
        curve->id = int32_t(i);
        ++m_count;
        if (g_fGarbageCollection) AddGlobalObject(curve);
        return curve;
    }
    delete curve;
    return nullptr;
}

// A null curve or negative id is refused without taking ownership, so the caller still has the
// curve. An earlier occupant is given up through FreeCurve, which also lowers the count, so a
// replacement leaves it unchanged. The curve passed in must not be that occupant.
void CAnimCurveManager::PlaceCurve(int32_t id, CAnimCurve* curve) {
    if (id < 0 || !curve) return;
    if (size_t(id) >= m_curves.size()) m_curves.resize(size_t(id) + 1, nullptr);
    if (m_curves[size_t(id)]) FreeCurve(m_curves[size_t(id)]);
    m_curves[size_t(id)] = curve;
    curve->id = id;
    ++m_count;
    if (g_fGarbageCollection) AddGlobalObject(curve);
}

void CAnimCurveManager::Forget(CAnimCurve* curve) {
    if (!curve || curve->id < 0 || size_t(curve->id) >= m_curves.size()) return;
    // The slot must hold this very curve. A curve with an outdated id would otherwise clear a slot
    // that now belongs to another and put the count out.
    if (m_curves[size_t(curve->id)] != curve) return;
    m_curves[size_t(curve->id)] = nullptr;
    --m_count;
    curve->id = -1;
}

// With collection on and a slot held, nothing is deleted here: the curve leaves the table and the
// global objects, and the collector takes it when nothing else refers to it. Scripts still holding
// it can go on using it, though its id is now -1.
void CAnimCurveManager::FreeCurve(CAnimCurve* curve) {
    if (!IsLiveCurve(curve)) return;
    Forget(curve);
    // Out of the global objects either way (collection may have been turned
    // off since the curve joined them).
    RemoveGlobalObject(curve);
    // The collector frees only what holds a slot of its table: a curve made
    // where none could be taken (off the main thread, or the table could not
    // grow) is the table's to free, also while collection is on.
    if (!g_fGarbageCollection) {
        ZVObjectBase::Free(curve, true);
    } else if (curve->m_slot < 0) {
        FreeSlotlessParts(curve->channels);
        GC_ForgetUncollected(curve);
        ZVObjectBase::Free(curve, true);
    }
}

CAnimCurve* CAnimCurveManager::GetCurveFromID(int32_t id) const {
    if (id < 0 || id >= int32_t(m_curves.size())) return nullptr;
    return m_curves[size_t(id)];
}

// The match is exact and case-sensitive. If several curves share a name, the one with the lowest
// id is returned.
CAnimCurve* CAnimCurveManager::GetCurveFromName(const char* name) const {
    if (!name) return nullptr;
    for (CAnimCurve* c : m_curves)
        if (c && c->name && std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

// Compares addresses without reading through the pointer, so it can be asked about a curve that
// may already be gone.
bool CAnimCurveManager::IsLiveCurve(const CAnimCurve* curve) const {
    if (!curve) return false;
    for (const CAnimCurve* c : m_curves)
        if (c == curve) return true;
    return false;
}

// FreeCurve sets slots to null but does not resize the table, so the loop over it stays valid. The
// vector is emptied afterwards.
void CAnimCurveManager::Clean() {
    for (CAnimCurve* c : m_curves)
        if (c) FreeCurve(c);
    m_curves.clear();
    m_curves.shrink_to_fit();
    m_count = 0;
}

bool AnimCurve_Exists(int32_t id) { return g_AnimCurveManager.GetCurveFromID(id) != nullptr; }

// The text belongs to the curve and lasts until the curve is renamed or freed. Null means either
// an unknown id or a curve without a name.
const char* AnimCurve_Name(int32_t id) {
    const CAnimCurve* c = g_AnimCurveManager.GetCurveFromID(id);
    return c ? c->name : nullptr;
}

int32_t AnimCurve_Find(const char* name) {
    const CAnimCurve* c = g_AnimCurveManager.GetCurveFromName(name);
    return c ? c->id : -1;
}

// Appends the ids in ascending order after whatever the vector already holds; it does not clear it
// first.
int32_t AnimCurve_List(std::vector<int32_t>& ids) {
    for (size_t i = 0; i < g_AnimCurveManager.m_curves.size(); ++i)
        if (g_AnimCurveManager.m_curves[i]) ids.push_back(int32_t(i));
    return g_AnimCurveManager.LiveCount();
}

void FINALIZE_AnimCurves() { g_AnimCurveManager.Clean(); }

// ---- the chunk --------------------------------------------------------------------

void AnimCurve_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    // The second word holds the number of curves, and a negative count is read as none. One record
    // offset per curve follows from byte 8; the size is computed in 64 bits so that a huge count
    // cannot wrap round and pass the check.
    const int32_t n = std::max(int32_t(chunk.Word(1, "curve list")), 0);
    chunk.Require(8, uint64_t(n) * 4, "curve list");
    // Read everything first, so a damaged chunk leaves the table as it was.
    std::vector<CAnimCurve*> loaded(size_t(n), nullptr);
    try {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(2 + uint32_t(i));
            // A zero offset marks an id without a curve. The slot stays null, so the curves after
            // it keep the ids their positions give them.
            if (record == 0) continue;
            auto* curve = new CAnimCurve();
            // The curve is noted before its fields are read, because those reads can throw and the
            // handler frees what this list holds. Channels are attached right after creation for
            // the same reason.
            loaded[size_t(i)] = curve;
            curve->SetName(f.Text(f.U32(record, "curve name"), "curve name"));
            const int32_t channels = std::max(f.I32(uint64_t(record) + 8, "curve channel count"), 0);
            curve->SignalChange();
            // The channels follow the 12-byte curve header back to back. A channel takes 16 bytes
            // for name, type, iterations and point count, then 24 per point, so one with 3 points
            // is 88 bytes long and the next starts right behind it.
            uint64_t at = uint64_t(record) + 12;
            for (int32_t c = 0; c < channels; ++c) {
                f.Require(at, 16, "curve channel");
                auto* channel = new CAnimCurveChannel();
                curve->SetChannel(c, channel);
                channel->SetName(f.Text(f.U32(at), "curve channel name"));
                channel->type = f.I32(at + 4);
                channel->iterations = f.I32(at + 8);
                const int32_t points = std::max(f.I32(at + 12), 0);
                channel->SignalChange();
                at += 16;
                // The whole block of points is checked before the first is allocated, so a damaged
                // count is refused at once and the copies below need no checks of their own.
                f.Require(at, uint64_t(points) * 24, "curve points");
                for (int32_t p = 0; p < points; ++p, at += 24) {
                    auto* point = new CCurvePoint();
                    float v[6];
                    // Copied rather than read through a float pointer, since the position in the
                    // file need not be aligned for floats. The six values are x, value, incoming
                    // handle and outgoing handle.
                    std::memcpy(v, f.base() + at, sizeof v);
                    point->posx = v[0];
                    point->value = v[1];
                    point->inHandleX = v[2];
                    point->inHandleY = v[3];
                    point->outHandleX = v[4];
                    point->outHandleY = v[5];
                    point->SignalChange();
                    channel->SetPoint(p, point);
                }
            }
        }
    } catch (...) {
        // The half-read curves are in no table; the collector takes their parts.
        for (CAnimCurve* c : loaded)
            if (c && !g_fGarbageCollection) ZVObjectBase::Free(c, true);
        throw;
    }
    // Curves that sequence tracks read earlier brought with them stay alive
    // (the tracks hold them); they move up to the slots after the chunk's.
    std::vector<CAnimCurve*> kept;
    // Their slots are set to null before Clean runs, which would otherwise free them along with
    // the curves of the earlier chunk.
    for (CAnimCurve*& c : g_AnimCurveManager.m_curves)
        if (c && !c->fromGameData) {
            kept.push_back(c);
            c = nullptr;
        }
    g_AnimCurveManager.Clean();
    g_AnimCurveManager.m_curves.assign(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        CAnimCurve* c = loaded[size_t(i)];
        if (!c) continue;
        c->id = i;
        c->fromGameData = true;
        g_AnimCurveManager.m_curves[size_t(i)] = c;
        if (g_fGarbageCollection) AddGlobalObject(c);
    }
    for (CAnimCurve* c : kept) {
        // Kept curves get new ids: with 10 chunk entries, two of them become 10 and 11, so ids
        // read before loading no longer lead to them. They are not added to the global objects
        // again because Clean skipped them and they were not removed.
        c->id = int32_t(g_AnimCurveManager.m_curves.size());
        g_AnimCurveManager.m_curves.push_back(c);
    }
    // Empty slots count too: ids below the count are taken.
    g_AnimCurveManager.m_count = int32_t(g_AnimCurveManager.m_curves.size());
}

// ---- properties -------------------------------------------------------------------

ZVRValue& CurvePoint_prop_GetX(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* p = ObjectOf<CCurvePoint>(self, OBJECT_KIND_ANIMCURVEPOINT)) SetNumber(result, p->posx);
    return result;
}

ZVRValue& CurvePoint_prop_SetX(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* p = ObjectOf<CCurvePoint>(self, OBJECT_KIND_ANIMCURVEPOINT);
    if (!p || !args || !args[0]) return result;
    p->posx = float(REAL_RValue(args[0]));
    // The stamp is what lets the channel notice the edit. The point does not know which channels
    // hold it, so they find the newer stamp when they are next evaluated.
    p->SignalChange();
    return result;
}

ZVRValue& CurvePoint_prop_GetValue(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* p = ObjectOf<CCurvePoint>(self, OBJECT_KIND_ANIMCURVEPOINT)) SetNumber(result, p->value);
    return result;
}

ZVRValue& CurvePoint_prop_SetValue(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* p = ObjectOf<CCurvePoint>(self, OBJECT_KIND_ANIMCURVEPOINT);
    if (!p || !args || !args[0]) return result;
    p->value = float(REAL_RValue(args[0]));
    p->SignalChange();
    return result;
}

ZVRValue& AnimCurveChannel_prop_GetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL)) SetText(result, c->name);
    return result;
}

ZVRValue& AnimCurveChannel_prop_SetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL);
    if (!c || !args || !args[0]) return result;
    // A value that is not a string yields null here and so removes the name; it is not converted
    // to text.
    c->SetName(TextOf(args[0]));
    int32_t count = 0;
    // Brings the cache up to date before the channel gets a new stamp. Points count as changed
    // only if their stamp is above the channel's, so signalling first could hide a point edit that
    // had not been sampled yet. The count itself is not used.
    c->GetCachedPoints(&count);
    c->SignalChange();
    return result;
}

ZVRValue& AnimCurveChannel_prop_GetType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL)) SetNumber(result, c->type);
    return result;
}

ZVRValue& AnimCurveChannel_prop_SetType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL);
    if (!c || !args || !args[0]) return result;
    c->type = INT32_RValue(args[0]);
    // A change of type alters no point's stamp, so the cache has to be dropped explicitly for the
    // next read to resample with the other generator.
    c->ScrubCachedPoints();
    c->SignalChange();
    return result;
}

ZVRValue& AnimCurveChannel_prop_GetIterations(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL))
        SetNumber(result, c->iterations);
    return result;
}

ZVRValue& AnimCurveChannel_prop_SetIterations(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL);
    if (!c || !args || !args[0]) return result;
    // Stored as given, so the getter returns what the script set. The limit on samples is applied
    // when the curve is sampled.
    c->iterations = INT32_RValue(args[0]);
    c->ScrubCachedPoints();
    c->SignalChange();
    return result;
}

ZVRValue& AnimCurveChannel_prop_GetPoints(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL))
        GetList(result, c->points, args);
    return result;
}

ZVRValue& AnimCurveChannel_prop_SetPoints(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    auto* c = ObjectOf<CAnimCurveChannel>(self, OBJECT_KIND_ANIMCURVECHANNEL);
    if (!c) return result;
    // An ignored or refused value returns here, so the cache and the stamp stay as they were.
    if (!SetList(c->points, args, OBJECT_KIND_ANIMCURVEPOINT, "points", "a point", c)) return result;
    // Whole or by index, the list changed: a point stored by index may carry a
    // stamp older than the channel's, which alone would never rebuild the cache,
    // and whatever samples the curve watches the channel's own stamp.
    c->ScrubCachedPoints();
    c->SignalChange();
    return result;
}

ZVRValue& AnimCurve_prop_GetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 0)) return result;
    if (const auto* c = ObjectOf<CAnimCurve>(self, OBJECT_KIND_ANIMCURVE)) SetText(result, c->name);
    return result;
}

ZVRValue& AnimCurve_prop_SetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (IndexedScalar(args, 1)) return result;
    auto* c = ObjectOf<CAnimCurve>(self, OBJECT_KIND_ANIMCURVE);
    if (!c || !args || !args[0]) return result;
    c->SetName(TextOf(args[0]));
    // Takes over newer stamps from the channels before the curve signals its own change. The
    // channels are compared with the curve's stamp, so raising that first could mask them.
    c->UpdateDirtiness();
    c->SignalChange();
    return result;
}

ZVRValue& AnimCurve_prop_GetChannels(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* c = ObjectOf<CAnimCurve>(self, OBJECT_KIND_ANIMCURVE)) GetList(result, c->channels, args);
    return result;
}

ZVRValue& AnimCurve_prop_SetChannels(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    auto* c = ObjectOf<CAnimCurve>(self, OBJECT_KIND_ANIMCURVE);
    if (!c) return result;
    if (!SetList(c->channels, args, OBJECT_KIND_ANIMCURVECHANNEL, "channels", "an animation curve channel", c))
        return result;
    // Runs after the list has been replaced, so it looks at the new channels, and before the
    // signal for the same reason as in the name setter.
    c->UpdateDirtiness();
    c->SignalChange();
    return result;
}
