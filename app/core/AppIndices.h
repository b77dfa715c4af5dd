// Object and room indices, and the fixed ranges, the application's routines
// name. They match the packed data file (assets/tovarin.json).
#pragma once

// Objects, by their index in the packed data file. Every routine and test
// names an object through these.
constexpr int kObjectAccountSelector = 0;
constexpr int kObjectGeneratorPreview = 2;
constexpr int kObjectGenerator = 3;
constexpr int kObjectButton = 4;
constexpr int kObjectSidebarSettings = 5;
constexpr int kObjectSidebar = 6;
constexpr int kObjectEventDetails = 7;
constexpr int kObjectCalendar = 8;
constexpr int kObjectChecklist = 9;
constexpr int kObjectCheckbox = 10;
constexpr int kObjectCheckboxes = 11;
constexpr int kObjectCheckboxGrid = 12;
constexpr int kObjectColourPicker = 13;
constexpr int kObjectContextMenu = 14;
constexpr int kObjectCounter = 15;
constexpr int kObjectCourseEditor = 16;
constexpr int kObjectTaskList = 17;
constexpr int kObjectCourseEventDetails = 18;
constexpr int kObjectCoursePreview = 19;
constexpr int kObjectCourse = 20;
constexpr int kObjectDashboard = 21;
constexpr int kObjectDataViewer = 22;
constexpr int kObjectDatePicker = 23;
constexpr int kObjectDayEvent = 24;
constexpr int kObjectDayCourseEventPartial = 25;
constexpr int kObjectDayCourseEvent = 26;
constexpr int kObjectDaysBottom = 27;
constexpr int kObjectDaysTop = 28;
constexpr int kObjectDays = 29;
constexpr int kObjectFindReplace = 32;
constexpr int kObjectFirstReward = 34;  // the first of the reward types; the others follow it
constexpr int kObjectGestures = 40;
constexpr int kObjectBackOnTrackRow = 41;
constexpr int kObjectGlobals = 42;
constexpr int kObjectGradeRanges = 43;
constexpr int kObjectInfo = 44;
constexpr int kObjectLogin = 46;
constexpr int kObjectMonthEventDayWindow = 47;
constexpr int kObjectMonthEvent = 48;
constexpr int kObjectMonthCourseEvent = 49;
constexpr int kObjectMonthDayWindow = 50;
constexpr int kObjectMonth = 51;
constexpr int kObjectPath = 52;
constexpr int kObjectPersistentEvents = 53;
constexpr int kObjectPersistent = 54;
constexpr int kObjectPrint = 55;
constexpr int kObjectScrollbar = 57;
constexpr int kObjectSmartText = 60;
constexpr int kObjectStudentWizard = 61;
constexpr int kObjectStudent = 62;
constexpr int kObjectScrollable = 63;
constexpr int kObjectTextLine = 64;
constexpr int kObjectTextList = 65;
constexpr int kObjectTextMultiline = 66;
constexpr int kObjectTimePicker = 67;
constexpr int kObjectToolbarIcons = 68;
constexpr int kObjectToolbarText = 69;
constexpr int kObjectViewPicker = 71;
constexpr int kObjectWindowQuestion = 72;
constexpr int kObjectWindowStatement = 73;
constexpr int kObjectDialogWindow = 74;
constexpr int kObjectYear = 75;

// Rooms, by their index in the data file's room order.
constexpr int kRoomAbout = 0;
constexpr int kRoomStart = 1;
constexpr int kRoomAddCalendars = 2;
constexpr int kRoomAddStudent = 3;
constexpr int kRoomDays = 4;
constexpr int kRoomBlankDialog = 5;
constexpr int kRoomMonth = 6;
constexpr int kRoomYear = 7;
constexpr int kRoomCourseEditor = 8;
constexpr int kRoomDashboard = 9;
constexpr int kRoomBackOnTrack = 10;
constexpr int kRoomLogin = 11;
constexpr int kRoomPreferences = 12;
constexpr int kRoomPrint = 13;
constexpr int kRoomStudentWizard = 14;

// Sprites, by their index in the packed data file.
constexpr int kSpriteParticle = 0;
constexpr int kSpriteProfileDefault = 2;
constexpr int kSpriteAdd = 3;
constexpr int kSpriteBack = 4;
constexpr int kSpriteProfileFrame = 6;
constexpr int kSpriteRemove = 7;
constexpr int kSpritePictureBadge = 10;
constexpr int kSpriteDueDate = 11;
constexpr int kSpriteForward = 12;
constexpr int kSpriteInfo = 13;
constexpr int kSpriteLoading = 14;
constexpr int kSpriteCompleted = 15;
constexpr int kSpriteAbout = 16;
constexpr int kSpriteSidebar = 17;
constexpr int kSpriteRefresh = 18;
constexpr int kSpriteSettings = 19;
constexpr int kSpriteReward = 20;
constexpr int kSpriteSort = 21;
constexpr int kSpriteToolbar = 24;

// Text sizes: the rows of the font table.
constexpr int kSmallestFontSize = 10;
constexpr int kLargestFontSize = 16;
constexpr int kDefaultFontSize = 13;

// The application's version: sent with the update check and compared with
// the stored state to notice an update.
constexpr int kVersion = 202641;
