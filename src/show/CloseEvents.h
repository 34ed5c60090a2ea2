#pragma once
// The input watcher of the main form: the filter that sees every message of the main form
// (the child players forward their input to it) and turns the user's chosen close events
// into a close request, and the close query's password check.
//
// Input closes the run only in smRun, and only once the close events are armed; the state
// it works on lives in CSaverSettings, shared with the main form.

#include <cstdint>

#include "app/ScreensaverApp.h"
#include "platform/WindowSystem.h"

// The filter to install on the main form's window. `settings` must outlive it.
platform::MessageFilter CloseEventFilter(TStartMode startMode, CSaverSettings* settings);

// A close event named `eventName` fired: once the close events are armed, marks the close as
// requested and posts WM_CLOSE to the main form; before that it does nothing at all.
void RequestClose(CSaverSettings& settings, const char* eventName);

// Bracket the password check: the cursor shows while it runs, and mouse moves are measured
// from where the cursor was left afterwards.
void BeginPasswordDialog(CSaverSettings& settings);
void EndPasswordDialog(CSaverSettings& settings);

// Whether input ends the run: full screen, while no password dialog is up.
bool WatchesInput(TStartMode startMode, const CSaverSettings& settings);

// Whether the cursor stays hidden over the show: while input is watched, and over the window
// of the desktop's screen saver, which hides the pointer itself.
bool HidesCursor(TStartMode startMode, const CSaverSettings& settings);

// The system's own screen-saver password check over `window`: true when the close may go on.
bool VerifyPassword(platform::WindowHandle window);

// Whether a close may go ahead: in smRun a close that a close event asked for, coming later
// than the grace period after `StartTick`, must pass the password check.
bool CloseAllowed(TStartMode startMode, CSaverSettings& settings, platform::WindowHandle window);

// Shows (count 0) or hides (count -1) the cursor. Other windows hide and show it on their own
// cursor messages; the counter is settled at the edge instead of drifting, so that showing it
// always shows it.
void SetCursorShown(bool shown);
