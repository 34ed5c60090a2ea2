#pragma once
// The project's music (the `music` table): the background playlist, made of the rows of type
// 1, and the sounds bound to single media, found by name. A track or sound kept in the
// container is written to the project folder when it is first asked for.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class TSQLiteDB;
class TScrFile;

class CSoundTable {
 public:
  CSoundTable();

  // Reads the playlist: the position (from 0, in query order) of every row of type 1.
  void LoadMusic(TSQLiteDB* database, TScrFile* container);

  // The file of the next background track, or empty when there is nothing (more) to play.
  // In order it runs through the playlist, and again with `repeat`; at random with `repeat`
  // it plays shuffled passes, each track once per pass; at random without `repeat` it
  // plays each track at most once. Throws Exception ("Cann't find ...") when a track kept
  // outside the container is missing.
  std::string NextMusicFile(const std::string& programPath, bool random, bool repeat, bool inContainer,
                            bool besideProgram);
  // The file of the first sound whose name contains the file-name part of `name` (ASCII
  // case ignored), or empty. Throws like NextMusicFile.
  std::string FindSoundFile(const std::string& programPath, const std::string& name, bool inContainer,
                            bool besideProgram);

  // The seed of each shuffled pass; the wall clock's seconds unless a test fixes it.
  unsigned (*ShuffleSeed)() = TimeSeed;
  static unsigned TimeSeed();

  TSQLiteDB* Database = nullptr;
  TScrFile* Container = nullptr;
  // Playlist positions: the n-th row of the full query is addressed as the row with id n + 1.
  std::vector<int> Playlist;
  // Index into Playlist of the track chosen last.
  int Current = -1;
  // The rest of the current shuffled pass, as Playlist indexes, the next one first.
  std::vector<int> ShuffleBag;
  std::string MusicTempPath;
  std::string SoundTempPath;

 private:
  int NextShuffled();
  std::string Resolve(const std::string& programPath, const std::string& name, int blob, bool inContainer,
                      bool besideProgram, std::string& tempPath);

  // Picks tracks of a random playlist that plays each once; separate from the process-wide
  // generator that shuffled passes reseed.
  std::mt19937 Random;
};
