// The script struct of nine-slice settings ("NineSlice"): properties left,
// top, right, bottom, enabled and tilemode over settings it shares with the
// sprites that use them.
#pragma once

#include "runtime/core/objects/ObjectBase.h"

class CInstance;
class CNineSliceData;
struct GCContext;
struct RValue;
struct ZVRValue;

class CNineSliceObject : public ZVObjectBase {
public:
    // Shows `data`, holding a reference to it.
    explicit CNineSliceObject(CNineSliceData* data);
    ~CNineSliceObject() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    CNineSliceData* m_pData;
};

// The shared prototype of every nine-slice struct (made with the first one).
extern ZVObjectBase* g_pNineSlicePrototype;

// The seam of the sprite built-ins: `out` becomes a new struct showing
// `data` (the sprite keeps its own reference when it owns the settings).
void NineSliceScript_ToValue(RValue& out, CNineSliceData* data, bool ownedBySprite);
// The settings a struct value shows; null when it is no nine-slice struct.
CNineSliceData* NineSliceScript_FromValue(const RValue& value);

ZVRValue& NineSlice_prop_GetLeft(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetLeft(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_GetTop(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetTop(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_GetRight(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetRight(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_GetBottom(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetBottom(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_GetEnabled(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetEnabled(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_GetTilemode(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& NineSlice_prop_SetTilemode(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
