// A planning scene in a running Tovarin: the events holder, courses with
// their rows, calendar events, and the scheduler's results read back as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/core/Calls.h"

namespace schedtest {

using json = nlohmann::json;

// Monday 1 January 2024, as a day number.
constexpr double kMonday = 45292;

ZVRValue N(double v);
// A course row: estimated minutes, due date, completion date.
ZVRValue Row(double minutes, double due = -1, double completed = -1);

// Removes every course and the events holder, then makes a new holder with
// an empty horizon and no events, and the global defaults the scene uses.
void NewScene();
ZVRValue Holder();
ZVRValue Controller();
// A course as a new record has it, with the given type, dates and rows.
ZVRValue Course(const char* type, double start, double end, const json& rows = json::array());
// Sets a variable of an instance (or a global when `instance` is null) from JSON.
void SetJson(const ZVRValue& instance, const char* name, const json& value);
// A calendar event on the impactful calendar, or on the one given.
void AddEvent(double startDate, double endDate, double startTime, double endTime, const ZVRValue& calendar = {});
// A value as JSON; ds lists of `time_free_array` read with ReadLists.
json ToJson(const ZVRValue& value);
json Var(const ZVRValue& instance, const char* name);
// The contents of the lists an array holds.
json Lists(const ZVRValue& array);

}  // namespace schedtest
