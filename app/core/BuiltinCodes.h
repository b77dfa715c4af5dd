// The codes the built-ins take and give back, named once for every routine:
// the instance keywords, "none" answers, the text alignments, the event
// numbers and the data-structure kinds. They are numbers, as the built-ins
// take them.
#pragma once

// Instances.
constexpr double kNoInstance = -4;    // no instance at all
constexpr double kAllInstances = -3;  // every instance

// What a look-up gives back when there is nothing.
constexpr double kNoSurface = -1;
constexpr double kNoMap = -1;

// Drawing.
constexpr double kCurrentFrame = -1;  // a sprite's own current frame
constexpr double kEventDraw = 8, kDrawNormal = 0;
constexpr double kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2;
constexpr double kAlignTop = 0, kAlignMiddle = 1;

// Input and time.
constexpr double kLeftButton = 1;
constexpr double kFramesPerSecond = 0;  // game_get_speed's unit

// Data-structure kinds.
constexpr double kDsTypeMap = 1, kDsTypeList = 2, kDsTypeGrid = 5;
