// Object and room indices, and the fixed ranges, the application's routines
// name. They match the packed data file (assets/tovarin.json).
#pragma once

// Objects.
constexpr int kObjectCalendar = 8;
constexpr int kObjectCourse = 20;
constexpr int kObjectGlobals = 42;
constexpr int kObjectPersistentEvents = 53;
constexpr int kObjectPersistent = 54;
constexpr int kObjectStudent = 62;

constexpr int kObjectWindowQuestion = 72;
constexpr int kObjectWindowStatement = 73;

// Rooms.
constexpr int kRoomDays = 4;
constexpr int kRoomMonth = 6;
constexpr int kRoomYear = 7;
constexpr int kRoomDashboard = 9;

// Text sizes: the rows of the font table.
constexpr int kSmallestFontSize = 10;
constexpr int kLargestFontSize = 16;
constexpr int kDefaultFontSize = 13;

// The application's version: sent with the update check and compared with
// the stored state to notice an update.
constexpr int kVersion = 202641;
