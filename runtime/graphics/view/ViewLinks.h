// What the window's view and the panels over it hand the platform's window
// below them. Installed once at start-up, by the view's module row.
#pragma once

void View_Link();
