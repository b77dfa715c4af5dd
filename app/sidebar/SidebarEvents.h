// Object events of the calendar sidebar and its records.
#pragma once

struct ZVRValue;
class CInstance;

ZVRValue& ktl_Object_ob_calendar_Create_0(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
