#pragma once
// Small media files written by the tests themselves, in formats Windows plays with no codec
// installed: uncompressed AVI video and PCM WAV sound.

#include <string>

namespace win32test {

struct AviClip {
  int width = 64;
  int height = 48;
  int frames = 10;
  int framesPerSecond = 10;
  // Rows stored top row first (a negative height in the header), as some encoders write them.
  bool topDown = false;
  // Blue, green, red of every pixel of every frame.
  unsigned char blue = 0x20, green = 0x40, red = 0xE0;
};

// Writes the file; false when it cannot be written.
bool WriteAvi(const std::string& path, const AviClip& clip);
bool WriteWav(const std::string& path, int milliseconds, int samplesPerSecond = 22050);
bool WriteBytes(const std::string& path, const std::string& bytes);

// A new empty folder for one test's files (UTF-8 path with a trailing backslash), removed with
// what it holds by RemoveFolder.
std::string MakeFolder(const std::string& name);
void RemoveFolder(const std::string& folder);

}  // namespace win32test
