#pragma once
// The monitor table: the rectangles of up to 20 monitors in the order the system enumerates
// them, numbered from 1, and the screen choices that name them (0: the entire virtual screen,
// n: monitor n). Process-wide and for the GUI thread only.

#include <cstdint>

enum TStartMode : int;

inline constexpr int kMaxMonitors = 20;

// The rectangle of screen choice `index`. A non-zero index rebuilds the table first. An index
// outside 1..count gives the whole virtual screen at its own origin, so that a form placed there
// covers monitors left of or above the primary one too. Without a display service the outputs
// are left untouched.
void GetScreenRect(int index, std::int32_t& left, std::int32_t& top, std::int32_t& width,
                   std::int32_t& height);

// The number of monitors in the table; an empty table is filled first, a filled one is not
// refreshed.
int MonitorCount();

// The screen modes, the positions of the settings dialog's list; they spread pictures over
// monitors 1 and 2 when the entire virtual screen is chosen.
inline constexpr int kDifferentImages = 0;
inline constexpr int kSameImage = 1;
inline constexpr int kCloneMode = 2;
inline constexpr int kCrossScreens = 3;

// Whether pictures are composed per monitor (monitors 1 and 2 of the table, each at its own
// place in the form) rather than as one picture for the whole form: the show covers the entire
// virtual screen, there are two or more monitors and the mode is not "Cross screens". A preview
// plays in one small window and always composes one frame.
bool ComposesPerMonitor(TStartMode startMode, int showOnScreen, int screenMode);
