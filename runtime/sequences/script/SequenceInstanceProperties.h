// The script face of a sequence instance: the properties of class
// "SequenceInstance", shared through one prototype made by the first
// instance. The getters read the instance's fields as they are now and the
// setters write them at once; refused settings print on the debug console
// and change nothing. "paused", "finished", "activeTracks", "elementID", "async_load" and
// "event_data" have no setter.
#pragma once

struct ZVRValue;
class CInstance;

// The slot async_load reads (the runner's); null: reads -1.
void SequenceInstance_SetAsyncLoadSlot(const int* slot);
// Forgets the prototype (a new runtime makes it again).
void SequenceInstance_ForgetPrototype();

ZVRValue& SequenceInstance_prop_GetSequence(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& SequenceInstance_prop_SetSequence(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetHeadPosition(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                ZVRValue** args);
ZVRValue& SequenceInstance_prop_SetHeadPosition(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetHeadDirection(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                 ZVRValue** args);
ZVRValue& SequenceInstance_prop_SetHeadDirection(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                 ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetSpeedScale(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
ZVRValue& SequenceInstance_prop_SetSpeedScale(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetVolume(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& SequenceInstance_prop_SetVolume(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetPaused(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetFinished(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
// The evaluation nodes of the top-level tracks, in track order (array read).
ZVRValue& SequenceInstance_prop_GetActiveTracks(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                ZVRValue** args);
// The id of the room's sequence element that shows the instance (cached in
// the instance while it still shows it), or -1.
ZVRValue& SequenceInstance_prop_GetElementID(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                             ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetAsync_Load(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
ZVRValue& SequenceInstance_prop_GetEvent_Data(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                              ZVRValue** args);
