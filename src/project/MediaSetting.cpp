#include "project/MediaSetting.h"

#include <cstdlib>
#include <ctime>
#include <variant>
#include <vector>

#include "project/SQLiteDB.h"
#include "project/SaverSettings.h"

namespace {

using C = CMediaSetting;
using Member = std::variant<int C::*, bool C::*, std::string C::*>;
struct Column {
  const char* name;
  Member member;
};

// The `setting` columns in table order; each member is read with the getter of its type.
const Column kColumns[] = {
    {"PictureFormat", &C::PictureFormat},
    {"Transparent", &C::Transparent},
    {"EnabledMusic", &C::EnabledMusic},
    {"UsePictureTitle", &C::UsePictureTitle},
    {"PictureTitleFontCharSet", &C::PictureTitleFontCharSet},
    {"PictureTitleFontColor", &C::PictureTitleFontColor},
    {"PictureTitleFontHeight", &C::PictureTitleFontHeight},
    {"TitleLocation", &C::TitleLocation},
    {"TitleLeft", &C::TitleLeft},
    {"TitleTop", &C::TitleTop},
    {"UseDescription", &C::UseDescription},
    {"ScrollDescription", &C::ScrollDescription},
    {"DescriptionFontCharSet", &C::DescriptionFontCharSet},
    {"DescriptionFontColor", &C::DescriptionFontColor},
    {"DescriptionFontHeight", &C::DescriptionFontHeight},
    {"DescriptionPosition", &C::DescriptionPosition},
    {"DescriptionLeft", &C::DescriptionLeft},
    {"DescriptionTop", &C::DescriptionTop},
    {"bgsolid", &C::bgsolid},
    {"bgimage", &C::bgimage},
    {"bggradient", &C::bggradient},
    {"solidcolor", &C::solidcolor},
    {"gradientcolorfrom", &C::gradientcolorfrom},
    {"gradientcolorto", &C::gradientcolorto},
    {"UseInEffect", &C::UseInEffect},
    {"RandomInEffect", &C::RandomInEffect},
    {"InEffectSpeed", &C::InEffectSpeed},
    {"solidcolorindex", &C::solidcolorindex},
    {"gradientcolorindex", &C::gradientcolorindex},
    {"descriptionfontcolorindex", &C::descriptionfontcolorindex},
    {"titlefontcolorindex", &C::titlefontcolorindex},
    {"oldpictureformat", &C::oldpictureformat},
    {"mediatype", &C::mediatype},
    {"flashbackcolor", &C::flashbackcolor},
    {"flashalignmode", &C::flashalignmode},
    {"nflashscalemode", &C::nflashscalemode},
    {"mpegshowsize", &C::mpegshowsize},
    {"imgbkdesktop", &C::imgbkdesktop},
    {"imgbkexistingpicture", &C::imgbkexistingpicture},
    {"imgbkuseraddpicture", &C::imgbkuseraddpicture},
    {"brandomgradientcolor", &C::brandomgradientcolor},
    {"brandomsolidcolor", &C::brandomsolidcolor},
    {"imagebkshowoptions", &C::imagebkshowoptions},
    {"imagebksize", &C::imagebksize},
    {"brandombksize", &C::brandombksize},
    {"isbkimage", &C::isbkimage},
    {"stoptype", &C::stoptype},
    {"specifystopframe", &C::specifystopframe},
    {"isswfloopself", &C::isswfloopself},
    {"useswfloop", &C::useswfloop},
    {"timelimitation", &C::timelimitation},
    {"flashusemousemove", &C::flashusemousemove},
    {"flashusemouseclick", &C::flashusemouseclick},
    {"filename", &C::filename},
    {"title", &C::title},
    {"titlefontstyle", &C::titlefontstyle},
    {"titlefontname", &C::titlefontname},
    {"description", &C::description},
    {"descfontstyle", &C::descfontstyle},
    {"descfontname", &C::descfontname},
    {"gradientstring", &C::gradientstring},
    {"effect", &C::effect},
    {"selectedimagebackgroundstring", &C::selectedimagebackgroundstring},
    {"bindsound", &C::bindsound},
    {"accfile", &C::accfile},
};

struct ReadInto {
  C& target;
  const TSQLiteQuery& row;
  const char* name;
  void operator()(int C::*m) const { target.*m = row.GetInt(name); }
  void operator()(bool C::*m) const { target.*m = row.GetBool(name); }
  void operator()(std::string C::*m) const { target.*m = row.GetString(name); }
};

// The positions 0 .. count - 1 not yet dealt in a shuffled pass, as a binary indexed tree of
// counts: finding and removing the k-th of them costs O(log count), where a plain list would
// move every position after it.
class UndealtPositions {
 public:
  explicit UndealtPositions(int count) : tree_(static_cast<std::size_t>(count) + 1, 0) {
    // Node i counts the positions i - lowbit(i) .. i - 1; all are there at first.
    for (int i = 1; i <= count; ++i) tree_[Node(i)] = i & -i;
    while (top_ <= count / 2) top_ *= 2;
  }

  // Removes the k-th (from 0) position still undealt and returns it; k < the number left.
  int Take(int k) {
    const int count = static_cast<int>(tree_.size()) - 1;
    int before = 0;  // grows while the positions below it hold no more than k undealt ones
    for (int step = top_; step > 0; step /= 2) {
      const int next = before + step;
      if (next <= count && tree_[Node(next)] <= k) {
        before = next;
        k -= tree_[Node(next)];
      }
    }
    for (int i = before + 1; i <= count; i += i & -i) --tree_[Node(i)];
    return before;
  }

 private:
  static std::size_t Node(int i) { return static_cast<std::size_t>(i); }

  std::vector<int> tree_;
  int top_ = 1;
};

}  // namespace

int SelectEffect(const std::string& list, bool random, int& position) {
  TIntArray effects = ReadIntList(list);
  if (effects.Count() == 0) return -1;
  if (random) {
    position = std::rand() % effects.Count();
  } else {
    // A position kept from a longer list (or a damaged one) starts the walk over.
    position = position + 1 >= effects.Count() || position < -1 ? 0 : position + 1;
  }
  return effects.Get(position);
}

unsigned CMediaSetting::TimeSeed() { return static_cast<unsigned>(std::time(nullptr)); }

void CMediaSetting::Open(TSQLiteDB* database, TScrFile* container) {
  Database = database;
  Container = container;
  Count = 0;
  Current = -1;
  EffectPositions.Clear();
  ShuffleBag.Clear();
  if (Database) {
    if (auto query = Database->Query("select count(*) as rc from setting"))
      Count = query->Eof ? 0 : query->GetInt("rc");
  }
  for (int i = 0; i < Count; ++i) EffectPositions.Add(-1);
  First();
}

void CMediaSetting::First() {
  if (Count <= 0) {
    Finished = true;
    return;
  }
  Current = 0;
  Finished = false;
  LoadRow(0);
}

void CMediaSetting::Next() {
  if (Count > 0 && Current < Count - 1) {
    ++Current;
    Finished = false;
    LoadRow(Current);
  } else {
    Finished = true;
  }
}

void CMediaSetting::Advance(bool random) {
  if (random) {
    int position = ShuffleNext(Count);
    // The medium on screen is the current one, so its effect cycling stays its own.
    if (position >= 0 && position < Count) Current = position;
    LoadRow(position);
  } else if (Current < Count - 1) {
    Next();
  } else {
    First();
  }
}

int CMediaSetting::ShuffleNext(int count) {
  if (count <= 0) return 0;
  if (ShuffleBag.Count() == 0) {
    // Each draw takes the k-th of the positions not yet dealt, in increasing order.
    UndealtPositions left(count);
    std::srand(ShuffleSeed());
    ShuffleBag.Items.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const int k = std::rand() % (count - i);
      ShuffleBag.Items[static_cast<std::size_t>(count - 1 - i)] = left.Take(k);
    }
  }
  const int last = ShuffleBag.Count() - 1;
  const int position = ShuffleBag.Get(last);
  ShuffleBag.Delete(last);
  return position;
}

void CMediaSetting::LoadRow(int n) {
  if (n < 0 || n >= Count) return;
  Finished = false;
  auto query = Database ? Database->Query("select * from setting where id=%d", n + 1) : nullptr;
  if (!query) return;
  if (!query->Eof) {
    for (const Column& column : kColumns) std::visit(ReadInto{*this, *query, column.name}, column.member);
  }
  if (UserSettings && UserSettings->UseOwnEffects != 0) {
    EnabledMusic = UserSettings->MusicOn == 1;
    InEffectSpeed = UserSettings->EffectSpeed;
    RandomInEffect = UserSettings->RandomEffect == 1;
    effect = UserSettings->TransitionEffects;
  }
}

int CMediaSetting::NextEffect() {
  // Without a medium (an empty project) there is no stored position to keep.
  if (Current < 0 || Current >= EffectPositions.Count()) {
    int position = -1;
    return SelectEffect(effect, RandomInEffect, position);
  }
  int position = EffectPositions.Get(Current);
  int result = SelectEffect(effect, RandomInEffect, position);
  EffectPositions.Set(Current, position);
  return result;
}
