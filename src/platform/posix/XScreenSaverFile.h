#pragma once
// The user's xscreensaver preferences (~/.xscreensaver): making one program file the screen
// saver that xscreensaver runs.

#include <optional>
#include <string>

namespace platform::posix {

// The file after the edit, or why it was not edited.
struct XScreenSaverChoice {
  bool ok = false;
  std::string text;    // the new file, when ok
  int selected = -1;   // the program's place in the `programs:` list, when ok
  std::string reason;  // why the file is left as it was, when not ok
};

// The command xscreensaver runs for `programPath` (a shell word for the path, then "-root");
// empty when the path holds a character that cannot be written there safely (a quote, a
// backslash or a control character).
std::string XScreenSaverCommand(const std::string& programPath);

// Puts one entry for `programPath` into `programs:` (replacing the first entry that runs that
// file, else adding one at the end) and selects it with "mode: one" and "selected:". Every
// other line stays as it was. `old` is the file's text, nullopt when there is no file; then
// a minimal file is made. A text that is not a preferences file is not edited.
XScreenSaverChoice ChooseInXScreenSaverFile(const std::optional<std::string>& old,
                                            const std::string& programPath);

// Makes `programPath` the screen saver of ~/.xscreensaver in the folder `home`, written
// atomically; a link, or a file that cannot be read or understood, is left as it is.
// Returns a line for the log that says what was done or why not.
std::string ChooseXScreenSaver(const std::string& home, const std::string& programPath);

}  // namespace platform::posix
