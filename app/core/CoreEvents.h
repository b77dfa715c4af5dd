// The compiled routines of the application core: the start room, the
// global defaults and the persistent controller.
#pragma once

#include "app/core/Calls.h"  // the built-ins the routines call through
#include "runtime/core/code/CodeSources.h"

struct ZVRValue;
class CInstance;

ZVRValue& ktl_Room_rm_start_Create(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& ktl_Object_ob_globals_Create_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                         ZVRValue** args);

// The persistent controller's events.
ZVRValue& ktl_Object_ob_persistent_Create_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Destroy_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                             ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_2(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_3(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_4(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_5(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_21(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_25(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Other_62(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_KeyPress_122(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_1(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_2(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_3(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_9(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_10(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
ZVRValue& ktl_Object_ob_persistent_Alarm_11(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                            ZVRValue** args);
