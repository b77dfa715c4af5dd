// The flexpanel built-ins: scripts create flex panel nodes, join them into
// trees (a tree inserted into a live UI layer becomes UI-layer content and the
// layer is laid out again), lay them out, read the boxes back, and read and
// write every style property in the layout engine's own numbers.
#pragma once

// Registers the 20 node built-ins, then the 25 style getters and the 25
// style setters; the miscellaneous family calls it first.
void InitYogaFunctions();
// Hands the family's registration to the miscellaneous family and the JSON
// reader to the struct form.
void FlexPanelFunctions_Link();
