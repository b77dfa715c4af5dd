// The mapping database's built-in rows: every row is for this platform
// ("platform:Mac OS X"), the GUID of each built from the controller's USB
// vendor, product and version numbers. The rows are our own, written for the
// common controllers a student may plug in; they are not a copy of a
// community database (which lists some three hundred), and a fuller list is
// read at start from "gamecontrollerdb.txt" or SDL_GAMECONTROLLERCONFIG.
#include "runtime/platform/gamepad/GamepadMapping.h"

// Supplies the constant strings that GamepadMapping_FillDatabase passes one by one to
// AddToDatabase. A row is several adjacent literals joined into one string, so a comma inside the
// quotes separates fields while the one after a closing quote ends the row; without the latter,
// two rows would fuse into one mapping. CreateFromString reads each as GUID, name and key:value
// fields. There dpdown:h0.4 becomes hat 0 with mask 4, lefty:a1~ axis 1 inverted, and dpup:-a1 the
// negative half of axis 1. A sign on the key instead, as in +leftx:h0.2, selects a different
// control, here GP_LEFTX_POS.
const char* const g_GamepadBuiltinMappings[] = {
    "030000008f0e00000300000009010000,2 In 1 "
    "Joystick,a:b2,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,"
    "lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:"
    "b3,y:b0,platform:Mac OS X",
    "030000008a3500000102000000010000,Backbone "
    "One,a:b0,b:b1,back:b16,dpdown:b11,dpleft:b13,dpright:b12,dpup:b10,guide:b17,leftshoulder:b4,leftstick:b8,"
    "lefttrigger:b6,leftx:a0,lefty:a1~,rightshoulder:b5,rightstick:b9,righttrigger:b7,rightx:a2,righty:a3~,start:b15,"
    "x:b2,y:b3,platform:Mac OS X",
    "03000000c82d00002690000000010000,8BitDo NEOGEO,+leftx:h0.2,+lefty:h0.4,-leftx:h0.8,-lefty:h0.1,a:b0,b:b1,back:"
    "b10,leftshoulder:b6,rightshoulder:b7,start:b11,x:b3,y:b4,platform:Mac OS X",
    "03000000c82d00000161000000010000,8BitDo SN30 "
    "Pro,a:b1,b:b0,x:b3,y:b2,back:b8,start:b9,guide:b12,misc1:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,platform:Mac OS X",
    "03000000830500006020000000000000,Buffalo SNES-style "
    "Pad,a:b1,b:b0,x:b3,y:b2,back:b6,start:b7,leftshoulder:b4,rightshoulder:b5,dpup:-a1,dpdown:+a1,dpleft:-a0,dpright:+"
    "a0,platform:Mac OS X",
    "03000000790000001100000006010000,Generic SNES-style USB "
    "Pad,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,leftx:a0,lefty:a1,platform:Mac OS X",
    "03000000100800000100000000000000,Generic Twin USB "
    "Joystick,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,leftstick:b10,rightstick:b11,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,platform:Mac OS X",
    "030000000d0f0000c100000000000000,HORI Pad for "
    "Switch,a:b1,b:b0,x:b3,y:b2,back:b8,start:b9,guide:b12,misc1:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,platform:Mac OS X",
    "030000006d04000016c2000010010000,Logitech Dual "
    "Action,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:"
    "b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,"
    "righty:a3,platform:Mac OS X",
    "030000006d0400001dc2000000000000,Logitech "
    "F310,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "platform:Mac OS X",
    "030000006d0400001fc2000000000000,Logitech "
    "F710,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "platform:Mac OS X",
    "030000006d04000018c2000000000000,Logitech RumblePad "
    "2,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,leftstick:b10,rightstick:b11,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:"
    "a3,platform:Mac OS X",
    "03000000380700001647000000000000,Mad Catz Wired Xbox 360 "
    "Pad,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "platform:Mac OS X",
    "030000007e0500000920000001000000,Nintendo Switch Pro "
    "Controller,a:b1,b:b0,x:b3,y:b2,back:b8,start:b9,guide:b12,misc1:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,platform:Mac OS X",
    "030000006f0e00001301000000000000,PDP Afterglow Wired "
    "Pad,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "platform:Mac OS X",
    "030000004c050000c405000000010000,PS4 "
    "Controller,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,touchpad:b13,leftstick:b10,rightstick:b11,leftshoulder:"
    "b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,"
    "lefttrigger:a3,righttrigger:a4,platform:Mac OS X",
    "030000004c050000cc09000000010000,PS4 Controller (second "
    "revision),a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,touchpad:b13,leftstick:b10,rightstick:b11,leftshoulder:"
    "b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,"
    "lefttrigger:a3,righttrigger:a4,platform:Mac OS X",
    "030000004c050000e60c000000010000,PS5 "
    "Controller,a:b1,b:b2,x:b0,y:b3,back:b8,start:b9,guide:b12,touchpad:b13,leftstick:b10,rightstick:b11,leftshoulder:"
    "b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a5,"
    "lefttrigger:a3,righttrigger:a4,platform:Mac OS X",
    "03000000c62400000053000000000000,PowerA Mini Pro "
    "Ex,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "platform:Mac OS X",
    "03000000d620000011a7000000000000,PowerA Wired Switch "
    "Pad,a:b1,b:b0,x:b3,y:b2,back:b8,start:b9,guide:b12,misc1:b13,leftstick:b10,rightstick:b11,leftshoulder:b4,"
    "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,platform:Mac OS X",
    "03000000381000001214000000000000,SteelSeries "
    "Nimbus,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,rightshoulder:b5,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,"
    "guide:b15,platform:Mac OS X",
    "03000000de2800004211000000000000,Steam "
    "Controller,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,"
    "rightshoulder:b5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,platform:Mac OS X",
    "030000005e0400008e02000000000000,Xbox 360 "
    "Controller,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,"
    "rightshoulder:b5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,platform:Mac OS X",
    "030000005e040000d102000000000000,Xbox One "
    "Controller,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,"
    "rightshoulder:b5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,platform:Mac OS X",
    "030000005e040000ea02000008040000,Xbox One S "
    "Controller,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,"
    "rightshoulder:b5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,platform:Mac OS X",
    "030000005e040000120b000009050000,Xbox Series X "
    "Controller,a:b0,b:b1,x:b2,y:b3,back:b9,guide:b10,start:b8,leftstick:b6,rightstick:b7,leftshoulder:b4,"
    "rightshoulder:b5,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,"
    "righttrigger:a5,misc1:b15,platform:Mac OS X",
};

// Derived from the array, so adding or removing a row needs no second edit. The array has no null
// row at its end, which makes this count the only bound for a loop over it. It has to be computed
// here, where the array is defined: the header declares it without a size, and sizeof cannot be
// applied to that. The header must stay included as well, because its extern declarations give
// these constants external linkage; a namespace-scope const is otherwise private to its own source
// file.
const int g_GamepadBuiltinMappingCount = int(sizeof g_GamepadBuiltinMappings / sizeof g_GamepadBuiltinMappings[0]);
