// The per-frame event loops: which instances of the running room get the
// keyboard, mouse, alarm, step, movement, Other, time-line and asynchronous events.
#pragma once

class CInstance;

// One dispatch loop of (type, number) over the objects listed for it: every
// instance not removed, deactivated or marked and not created during the loop.
void HandleEventLoop(int type, int number);

void HandleKeyboard();
void HandleKey(int key);
void HandleKeyPress(int key);
void HandleKeyRelease(int key);

void HandleMouse();
// Hit-tested dispatch of mouse event `number`.
void HandleButton(int number);
// Dispatch of mouse event `number` without a hit test.
void HandleMouseGlobal(int number);
// Mouse enter (6, 10) and leave (6, 11).
void HandleEnter();
// Converts a point for an instance on a view-space UI layer.
void GetViewDimensions(float& x, float& y);

void HandleAlarm();
// Step number 0 normal, 1 begin, 2 end.
void HandleStep(int number);
// Friction, gravity, path and speed; true when a physics world did the moving.
bool HandleInstanceMovement(bool anyOnPath);
void HandleOther();
// The asynchronous Other event `number` (60-80; 65 and 76-79 reach nobody).
void HandleWebEvent(int number);
void HandleTimeLine();
void HandleTimeSources();

// The mouse point the events of an instance use (room, view or GUI space).
// Set by HandleMouse for the length of its pass.
void EventLoops_MousePoint(const CInstance* inst, float& x, float& y);

// Fills the frame loop's update-phase slots with these loops.
void EventLoops_Install();
