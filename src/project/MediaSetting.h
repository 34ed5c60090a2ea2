#pragma once
// The walk through the project's media (the `setting` table, one row per medium, the medium at
// position n being the row with id n + 1) and the settings of the medium on screen. The walk
// runs in table order with wrap-around, or in shuffled passes that show every medium once.

#include <cstdint>
#include <string>

#include "project/IntArray.h"

class CSaverSettings;
class TSQLiteDB;
class TScrFile;

// The next effect index of an effect list ("3;9;"): at random, or the entry after `position`,
// wrapping. Updates `position`; -1 (position unchanged) for an empty list.
int SelectEffect(const std::string& list, bool random, int& position);

class CMediaSetting {
 public:
  void SetUserSettings(CSaverSettings* settings) { UserSettings = settings; }
  // Counts the media and loads the first. A `setting` table without one of the columns
  // throws Exception.
  void Open(TSQLiteDB* database, TScrFile* container);
  void First();
  void Next();
  // Moves on after the medium on screen: the next in table order (after the last, the first
  // again), or with `random` the next of the current shuffled pass.
  void Advance(bool random);
  int GetCount() const { return Count; }
  int GetCurrent() const { return Current; }
  // The effect index for the medium on screen, cycling through its list per medium.
  int NextEffect();

  // The seed of each new shuffled pass; the wall clock's seconds unless a test fixes it.
  unsigned (*ShuffleSeed)() = TimeSeed;
  static unsigned TimeSeed();

  CSaverSettings* UserSettings = nullptr;
  TIntArray EffectPositions;
  // The rest of the current shuffled pass, the next medium last, so that taking it moves
  // nothing.
  TIntArray ShuffleBag;
  std::int32_t Count = 0;
  std::int32_t Current = -1;
  bool Finished = false;
  TSQLiteDB* Database = nullptr;
  TScrFile* Container = nullptr;

  int PictureFormat = 0;
  bool Transparent = false;
  bool EnabledMusic = false;
  bool UsePictureTitle = false;
  int PictureTitleFontCharSet = 0;
  int PictureTitleFontColor = 0;
  int PictureTitleFontHeight = 0;
  int TitleLocation = 0;
  int TitleLeft = 0;
  int TitleTop = 0;
  bool UseDescription = false;
  bool ScrollDescription = false;
  int DescriptionFontCharSet = 0;
  int DescriptionFontColor = 0;
  int DescriptionFontHeight = 0;
  int DescriptionPosition = 0;
  int DescriptionLeft = 0;
  int DescriptionTop = 0;
  bool bgsolid = false;
  bool bgimage = false;
  bool bggradient = false;
  int solidcolor = 0;
  int gradientcolorfrom = 0;
  int gradientcolorto = 0;
  bool UseInEffect = false;
  bool RandomInEffect = false;
  int InEffectSpeed = 0;
  int solidcolorindex = 0;
  int gradientcolorindex = 0;
  int descriptionfontcolorindex = 0;
  int titlefontcolorindex = 0;
  int oldpictureformat = 0;
  int mediatype = 0;
  int flashbackcolor = 0;
  int flashalignmode = 0;
  int nflashscalemode = 0;
  int mpegshowsize = 0;
  bool imgbkdesktop = false;
  bool imgbkexistingpicture = false;
  bool imgbkuseraddpicture = false;
  bool brandomgradientcolor = false;
  bool brandomsolidcolor = false;
  int imagebkshowoptions = 0;
  int imagebksize = 0;
  bool brandombksize = false;
  bool isbkimage = false;
  int stoptype = 0;
  int specifystopframe = 0;
  bool isswfloopself = false;
  bool useswfloop = false;
  int timelimitation = 0;
  bool flashusemousemove = false;
  bool flashusemouseclick = false;
  std::string filename;
  std::string title;
  std::string titlefontstyle;
  std::string titlefontname;
  std::string description;
  std::string descfontstyle;
  std::string descfontname;
  std::string gradientstring;
  std::string effect;
  std::string selectedimagebackgroundstring;
  std::string bindsound;
  std::string accfile;

 private:
  void LoadRow(int n);
  int ShuffleNext(int count);
};
