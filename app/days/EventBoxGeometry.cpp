#include "app/days/EventBoxGeometry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/InstanceRecords.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace tovarin::days {

namespace {

constexpr int kPieceX = 0, kPieceY = 1, kPieceW = 2, kPieceBefore = 3, kPieceAfter = 4;
constexpr int kPieceFields = 5;
constexpr double kNotLaidOut = -1;

// A box's state as read at `seal`: its `draw_array` list and that list's
// first entry (null when the list is no array, or its first entry none),
// each still exactly what was read while its stamp says unchanged, and the
// box's flags, unchanged while its variables are.
struct KeptState {
    CInstance* box = nullptr;
    int32_t boxId = -1;
    uint64_t seal = 0;
    const RefDynamicArrayOfRValue* list = nullptr;
    const RefDynamicArrayOfRValue* first = nullptr;
    BoxState state;
};

// Every box's record, found by the box itself (InstanceRecords.h): a
// resting week has some three hundred boxes, each read in every step and
// draw, and none may push another's record out.
InstanceRecords<KeptState> g_kept;

bool Unchanged(const RefDynamicArrayOfRValue* array, uint64_t seal) {
    return !array || ArrayUnchangedSince(array, seal);
}

const FieldName kDrawArray("draw_array"), kHover("mouse_hover"), kUpdate("update");

// Only the box's own variables move its change stamp.
bool OwnVariables() {
    bool builtin = false;
    for (const FieldName* name : {&kDrawArray, &kHover, &kUpdate})
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    return true;
}

}  // namespace

namespace {

// The state read from the box's variables, kept when they are its own.
// Apart from the kept answer, so that the answer's path sets up no frame.
[[gnu::noinline]] BoxState ReadBoxState(CInstance* box) {
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    ZVRValue hold;
    const ZVRValue& drawArray = FieldInPlace(box, kDrawArray, hold);
    BoxState state;
    state.pieces = HasPieces(drawArray);
    state.hover = FlagField(box, kHover);
    state.update = FlagField(box, kUpdate);
    state.hoverPlain = FieldHoldsExactly(box, kHover, ZVRValue::Bool(state.hover));
    // Kept when what was read is what the box's own cell holds.
    const RValue* own = OwnField(box, kDrawArray);
    if (!OwnVariables() || !own || own->kind != drawArray.kind || own->v64 != drawArray.v64) return state;
    const RefDynamicArrayOfRValue* list = ArrayIn(drawArray);
    const RefDynamicArrayOfRValue* first =
        list && Length(drawArray) > 0 ? ArrayIn(ElementInPlace(drawArray, 0)) : nullptr;
    g_kept.Of(box) = KeptState{box, box->i_id, seal, list, first, state};
    return state;
}

}  // namespace

BoxState RestingBoxState(CInstance* box) {
    // A record the box has not written yet names no box.
    const KeptState& kept = g_kept.Of(box);
    if (kept.box == box && VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(box)->m_zvvarsMap, kept.seal) &&
        Unchanged(kept.list, kept.seal) && Unchanged(kept.first, kept.seal))
        return kept.state;
    return ReadBoxState(box);
}

namespace {

// The strip as read at `seal` from `top`: its place (the built-ins x and y,
// which read the instance's own coordinates) and its size and scroll (its
// own numbers, whose every write moves its variables' stamp).
struct KeptStrip {
    const CInstance* top = nullptr;
    int32_t topId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
    float x = 0, y = 0;
    StripFrame strip;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

namespace {

// The last reading of the strip.
KeptStrip g_keptStrip;

// The strip read from its fields, kept when they are what the reading
// rests on. Apart from the kept answer, so that the answer's path sets up
// no frame.
[[gnu::noinline]] StripFrame ReadStripFrom(CInstance* top) {
    StripFrame strip;
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    static const FieldName x("x"), y("y"), w("w"), h("h"), offset("draw_y_offset");
    strip.x = NumberField(top, x);
    strip.y = NumberField(top, y);
    strip.w = NumberField(top, w);
    strip.h = NumberField(top, h);
    strip.offset = NumberField(top, offset);
    bool builtinX = false, builtinY = false;
    x.Slot(false, &builtinX);
    y.Slot(false, &builtinY);
    const auto ownNumber = [top](const FieldName& name) {
        const RValue* own = OwnField(top, name);
        return own && KIND_OF(own) == KIND_NUMBER;
    };
    if (builtinX && builtinY && ownNumber(w) && ownNumber(h) && ownNumber(offset))
        g_keptStrip = KeptStrip{top, top->i_id, g_variableNamesEpoch, seal, top->i_x, top->i_y, strip};
    else
        g_keptStrip = KeptStrip{};
    return strip;
}

}  // namespace

StripFrame ReadStrip() {
    CInstance* top = FirstInstance(kObjectDaysTop);
    if (!top) return StripFrame{};
    // Every box reads the strip every step, and the strip rarely moves:
    // the last reading is given again while nothing it came from changed.
    const KeptStrip& kept = g_keptStrip;
    if (kept.top == top && kept.topId == top->i_id && kept.namesEpoch == g_variableNamesEpoch &&
        SameBits(kept.x, top->i_x) && SameBits(kept.y, top->i_y) &&
        VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(top)->m_zvvarsMap, kept.seal))
        return kept.strip;
    return ReadStripFrom(top);
}

// Every box asks this every step: the elements are read in place, as a
// copy of the first piece would retain and release it.
bool HasPieces(const ZVRValue& drawArray) {
    if (KIND_OF(&drawArray) != KIND_ARRAY || Length(drawArray) == 0) return false;
    const ZVRValue& first = ElementInPlace(drawArray, 0);
    return KIND_OF(&first) == KIND_ARRAY && Length(first) >= kPieceFields &&
           Number(ElementInPlace(first, kPieceX)) != kNotLaidOut;
}

std::vector<Piece> PiecesOf(const ZVRValue& drawArray) {
    std::vector<Piece> pieces;
    if (!HasPieces(drawArray)) return pieces;
    // Read in place, as HasPieces reads: the hover test does this every step.
    const auto at = ElementInPlace;
    const int count = Length(drawArray);
    pieces.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const ZVRValue& e = at(drawArray, i);
        // A damaged entry ends the list rather than placing a piece at 0.
        if (KIND_OF(&e) != KIND_ARRAY || Length(e) < kPieceFields) break;
        pieces.push_back(Piece{Number(at(e, kPieceX)), Number(at(e, kPieceY)), Number(at(e, kPieceW)),
                               Truthy(at(e, kPieceBefore)), Truthy(at(e, kPieceAfter))});
    }
    return pieces;
}

std::vector<Piece> PiecesOf(CInstance* box) {
    static const FieldName drawArray("draw_array");
    return PiecesOf(FieldOf(box, drawArray));
}

Rect PieceRect(const StripFrame& strip, const Piece& piece, double height, double cut) {
    Rect r;
    r.left = strip.x + piece.x;
    r.right = r.left + piece.w - cut;
    r.top = strip.y + piece.y + strip.offset;
    r.bottom = r.top + height;
    return r;
}

double PieceHeight(CInstance* box) { return NumberField(InstanceOf(FieldOf(box, "calendar"_held)), "event_height"); }

Grab GrabAt(const StripFrame& strip, const std::vector<Piece>& pieces, double height, double px, double py) {
    Grab grab;
    for (const Piece& piece : pieces) {
        const Rect r = PieceRect(strip, piece, height);
        const bool row = r.top <= py && py <= r.bottom;
        if (!row) continue;
        if (!piece.before && r.left <= px && px <= r.left + kGrabZone) grab.start = true;
        if (!piece.after && r.right - kGrabZone <= px && px <= r.right) grab.end = true;
        if (!grab.start && !grab.end && r.left <= px && px <= r.right) grab.middle = true;
    }
    return grab;
}

double SnappedMinute(double minutes, double snap) {
    if (snap <= 0) return std::trunc(minutes);
    return std::trunc(std::trunc(minutes) / snap) * snap;
}

double ColumnAt(double x, double stripX, double dayWidth) {
    if (dayWidth <= 0) return 0;
    return std::floor((x - stripX) / dayWidth);
}

}  // namespace tovarin::days
