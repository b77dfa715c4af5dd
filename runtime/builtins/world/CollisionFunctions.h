// The collision query built-ins: which instance a point, rectangle, circle,
// ellipse or line meets, as the first one found or appended to a ds_list
// (optionally sorted by distance from the shape's sort point).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
class CDS_List;

// The ds_list of a built-in argument; an index that names no list raises
// "Data structure with index does not exist.".
CDS_List* F_DsListGetCDS(RValue* args, int i);
// Appends the hits (instance and tilemap references) to the caller's list in
// hit order or, when ordered, by squared distance from (px, py) of each
// instance's position or tilemap element's position.
void AppendCollisionResults(const std::vector<int64_t>& hits, CDS_List* list, float px, float py, bool ordered);
// The instance reference value of an id.
void SetInstanceRefResult(RValue& result, int32_t id);

void InitCollisionFunctions();
