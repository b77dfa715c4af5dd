// Animation curves: a curve holds channels, a channel maps a position in
// 0..1 to a value through its control points (linear, smooth or Bezier),
// sampled once into cached points that evaluation searches. Curves, channels
// and points are script structs; the curve manager keeps the table of curves
// by id, filled from the "ACRV" chunk and by scripts. The collector keeps
// channels and points alive through their curve; with collection off a
// destroyed curve deletes its channels and a destroyed channel its points.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/sequences/SequenceBase.h"

class CInstance;
struct GCContext;
struct ZVRValue;

enum : int32_t { ANIMCURVE_LINEAR = 0, ANIMCURVE_SMOOTH = 1, ANIMCURVE_BEZIER = 2 };

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    float posx = 0, value = 0;
    float inHandleX = 0, inHandleY = 0;
    float outHandleX = 0, outHandleY = 0;
};

struct CachedPoint {
    float x;
    float value;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    ~CAnimCurveChannel() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    bool Mark4GC(uint32_t* map, int32_t numBits) override;

    // The channel's value at a position (clamped to 0..1).
    float Evaluate(float pos);
    // The cached points, brought up to date.
    const CachedPoint* GetCachedPoints(int32_t* count);
    bool NeedsRegen();
    void UpdateCachedPoints(bool extraSegments, bool clampX, bool normalise);
    void ComputeCatmullRom(bool extraSegments, bool clampX, bool normalise);
    void ComputeBezier();
    void ScrubCachedPoints() { cachedPoints.clear(); }
    // Stores the point into the list (the write barrier runs).
    void SetPoint(int32_t index, CCurvePoint* point);
    void SetName(const char* text);
    // Rebuilds the cache when a point changed after the channel's stamp, which
    // raises the stamp to the newest point's: a curve asking whether this
    // channel changed then sees a moved point before anyone samples it.
    void UpdateDirtiness() override;

    char* name = nullptr;  // owned
    int32_t type = ANIMCURVE_LINEAR;
    int32_t iterations = 16;
    std::vector<CCurvePoint*> points;  // not owned: the collector keeps them
    std::vector<CachedPoint> cachedPoints;

private:
    bool AnyPointDirty() const;
    void BringUpToDate();
    // The regeneration check runs once per counter value; its answer is kept
    // until the cache is rebuilt, so a check made by a curve asking about its
    // channels is not lost to the channel's own next evaluation.
    int32_t m_regenCheckIndex = -1;
    bool m_pointsNewer = false;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    void PreFree() override;
    bool Mark4GC(uint32_t* map, int32_t numBits) override;

    void SetChannel(int32_t index, CAnimCurveChannel* channel);
    void SetName(const char* text);
    // Raises the curve's stamp to the stamp of every channel that changed
    // since (each channel bringing itself up to date first).
    void UpdateDirtiness() override;

    int32_t id = -1;
    char* name = nullptr;  // owned
    std::vector<CAnimCurveChannel*> channels;
    bool fromGameData = false;
};

class CAnimCurveManager {
public:
    // A new empty curve in the lowest free slot (the table doubles when full).
    CAnimCurve* GetNewCurve();
    // Takes the curve out of the table and lets it go (the collector frees
    // it, or it goes at once when collection is off).
    void FreeCurve(CAnimCurve* curve);
    CAnimCurve* GetCurveFromID(int32_t id) const;
    CAnimCurve* GetCurveFromName(const char* name) const;
    bool IsLiveCurve(const CAnimCurve* curve) const;
    // Puts a loaded curve into its slot (the table grows to hold it).
    void PlaceCurve(int32_t id, CAnimCurve* curve);
    // The table's size: every id below it may name a curve.
    int32_t TableSize() const { return int32_t(m_curves.size()); }
    int32_t LiveCount() const { return m_count; }
    // Forgets a curve the collector is freeing.
    void Forget(CAnimCurve* curve);
    // Releases every curve; the table ends empty.
    void Clean();

    std::vector<CAnimCurve*> m_curves;
    int32_t m_count = 0;
};

extern CAnimCurveManager g_AnimCurveManager;

bool AnimCurve_Exists(int32_t id);
const char* AnimCurve_Name(int32_t id);
int32_t AnimCurve_Find(const char* name);
int32_t AnimCurve_List(std::vector<int32_t>& ids);

// The "ACRV" chunk: curve slots with their channels and points.
void AnimCurve_Load(uint8_t* data, uint32_t length, uint8_t* base);
void FINALIZE_AnimCurves();

// The property routines of the three structs.
ZVRValue& CurvePoint_prop_GetX(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& CurvePoint_prop_SetX(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& CurvePoint_prop_GetValue(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& CurvePoint_prop_SetValue(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_GetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_SetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_GetType(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_SetType(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_GetIterations(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_SetIterations(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_GetPoints(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& AnimCurveChannel_prop_SetPoints(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& AnimCurve_prop_GetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurve_prop_SetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurve_prop_GetChannels(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& AnimCurve_prop_SetChannels(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
