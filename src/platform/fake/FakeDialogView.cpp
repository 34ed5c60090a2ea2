/*
 * Keeps each form's controls in a map from id to state, seeded from the design, with the form
 * itself stored as a Panel under kFormId. The DialogView setters write that state directly,
 * whether or not the control is visible. The user-side calls on controls first check that the
 * control is enabled and that IsShowing finds it and each container visible, then raise events
 * through the installed handler. Each view adds itself to FakeDialogViews when made and removes
 * itself when destroyed, and ShowModal hands the view to the onModal script.
 */
#include "platform/fake/FakeDialogView.h"

#include <algorithm>

namespace platform::fake {

namespace {

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, int count) {
  // Each step passes one lead byte and then every continuation byte (10xxxxxx) after it, so `end`
  // stops on a character boundary: for "añb" with count 2, end goes to 1, then past both bytes of
  // ñ to 3, giving "añ".
  std::size_t end = 0;
  for (int n = 0; n < count && end < text.size(); ++n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace

FakeDialogView::FakeDialogView(FakeDialogViews& views, const DialogDesign& design, DialogView* owner)
    : views_(views),
      design_(design),
      owner_(owner),
      clientWidth_(design.clientWidth),
      clientHeight_(design.clientHeight) {
  // The form is kept as an entry of its own so that IsShowing's climb up the parents ends there
  // and Text and SetText reach its caption.
  State& form = controls_[kFormId];
  form.design.kind = ControlKind::Panel;
  form.text = design.caption;
  for (const ControlDesign& control : design.controls) {
    // A control whose id repeats an earlier one, or equals kFormId, overwrites that entry.
    State& state = controls_[control.id];
    state.design = control;
    state.text = control.caption;
    // A track bar starts at its designed minimum; other kinds never read this value.
    state.position = control.minimum;
  }
  // A tab control shows its first page until told otherwise.
  for (const ControlDesign& control : design.controls) {
    // The first page in design order becomes its tab control's active page; a page whose parent is
    // not among the controls is skipped.
    if (control.kind != ControlKind::TabPage) continue;
    auto tab = controls_.find(control.parent);
    if (tab != controls_.end() && tab->second.activePage == 0) tab->second.activePage = control.id;
  }
  views_.views.push_back(this);
  views_.created.push_back(design.name);
}

// Removed here so that FakeDialogViews::Find never hands out a destroyed view.
FakeDialogView::~FakeDialogView() { std::erase(views_.views, this); }

// Null when the id is unknown or names a control of another kind, so typed setters given the wrong
// id do nothing.
FakeDialogView::State* FakeDialogView::Find(ControlId id, ControlKind kind) {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.design.kind == kind ? &it->second : nullptr;
}

const FakeDialogView::State* FakeDialogView::Find(ControlId id, ControlKind kind) const {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.design.kind == kind ? &it->second : nullptr;
}

// Only the control's own enabled flag is checked; containers count through their visibility alone.
FakeDialogView::State* FakeDialogView::Reachable(ControlId id, ControlKind kind) {
  State* state = Find(id, kind);
  return state && state->enabled && IsShowing(id) ? state : nullptr;
}

void FakeDialogView::Raise(const DialogEvent& event) {
  // Events raised before a handler is set are dropped.
  if (handler_) handler_(event);
}

void FakeDialogView::SetEventHandler(std::function<void(const DialogEvent&)> handler) {
  handler_ = std::move(handler);
}

void FakeDialogView::SetText(ControlId id, const std::string& text) {
  auto it = controls_.find(id);
  if (it != controls_.end()) it->second.text = text;
}

std::string FakeDialogView::Text(ControlId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second.text : std::string();
}

void FakeDialogView::SetVisible(ControlId id, bool visible) {
  auto it = controls_.find(id);
  if (it != controls_.end()) it->second.visible = visible;
}

bool FakeDialogView::IsVisible(ControlId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.visible;
}

void FakeDialogView::SetEnabled(ControlId id, bool enabled) {
  auto it = controls_.find(id);
  if (it != controls_.end()) it->second.enabled = enabled;
}

bool FakeDialogView::IsEnabled(ControlId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.enabled;
}

void FakeDialogView::SetBounds(ControlId id, const gfx::Rect& bounds) {
  auto it = controls_.find(id);
  // The form's bounds cannot be set this way; they follow SetClientSize.
  if (it != controls_.end() && id != kFormId) it->second.design.bounds = bounds;
}

gfx::Rect FakeDialogView::Bounds(ControlId id) const {
  if (id == kFormId) return ClientRect();
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second.design.bounds : gfx::Rect{};
}

void FakeDialogView::SetClientSize(std::int32_t width, std::int32_t height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

gfx::Rect FakeDialogView::ClientRect() const {
  return gfx::Rect::FromSize(0, 0, clientWidth_, clientHeight_);
}

void FakeDialogView::SetChecked(ControlId id, bool checked) {
  if (State* state = Find(id, ControlKind::CheckBox)) state->checked = checked;
}

bool FakeDialogView::IsChecked(ControlId id) const {
  const State* state = Find(id, ControlKind::CheckBox);
  return state && state->checked;
}

void FakeDialogView::SetItems(ControlId id, const std::vector<std::string>& items) {
  State* state = Find(id, ControlKind::ComboBox);
  if (!state) state = Find(id, ControlKind::CheckList);
  if (!state) return;
  state->items = items;
  // New items start unchecked and unselected; the previous checks and selection are dropped.
  state->itemChecked.assign(items.size(), false);
  state->itemIndex = -1;
}

std::vector<std::string> FakeDialogView::Items(ControlId id) const {
  const State* state = Find(id, ControlKind::ComboBox);
  if (!state) state = Find(id, ControlKind::CheckList);
  return state ? state->items : std::vector<std::string>();
}

void FakeDialogView::SetItemIndex(ControlId id, int index) {
  State* state = Find(id, ControlKind::ComboBox);
  if (!state) return;
  // An index outside the list clears the selection rather than being clamped: 3 in a three-item
  // list gives -1.
  state->itemIndex = index >= 0 && index < static_cast<int>(state->items.size()) ? index : -1;
}

int FakeDialogView::ItemIndex(ControlId id) const {
  const State* state = Find(id, ControlKind::ComboBox);
  return state ? state->itemIndex : -1;
}

void FakeDialogView::SetItemChecked(ControlId id, int index, bool checked) {
  State* state = Find(id, ControlKind::CheckList);
  if (state && index >= 0 && index < static_cast<int>(state->items.size()))
    state->itemChecked[index] = checked;
}

bool FakeDialogView::IsItemChecked(ControlId id, int index) const {
  const State* state = Find(id, ControlKind::CheckList);
  return state && index >= 0 && index < static_cast<int>(state->items.size()) && state->itemChecked[index];
}

void FakeDialogView::SetPosition(ControlId id, int position) {
  if (State* state = Find(id, ControlKind::TrackBar)) {
    // The upper bound is raised to the minimum when the design has a maximum below it, since
    // std::clamp needs lo <= hi; with minimum 10 and maximum 5, every position becomes 10.
    state->position =
        std::clamp(position, state->design.minimum, std::max(state->design.minimum, state->design.maximum));
  }
}

int FakeDialogView::Position(ControlId id) const {
  const State* state = Find(id, ControlKind::TrackBar);
  return state ? state->position : 0;
}

void FakeDialogView::SetActivePage(ControlId tabControl, ControlId pageId) {
  State* tab = Find(tabControl, ControlKind::TabControl);
  const State* page = Find(pageId, ControlKind::TabPage);
  // Only a page belonging to that tab control is accepted; unlike SelectPage, a hidden page may be
  // made active here.
  if (tab && page && page->design.parent == tabControl) tab->activePage = pageId;
}

ControlId FakeDialogView::ActivePage(ControlId tabControl) const {
  const State* tab = Find(tabControl, ControlKind::TabControl);
  return tab ? tab->activePage : 0;
}

void FakeDialogView::SetImage(ControlId id, const gfx::Bitmap& picture) {
  if (State* state = Find(id, ControlKind::Image)) state->image = picture.Clone();
}

ModalResult FakeDialogView::ShowModal() {
  ++timesShown_;
  modal_ = true;
  // Reset so that an EndModal from an earlier showing does not carry over; a script that never
  // ends the form, or no script at all, yields Cancel.
  result_ = ModalResult::None;
  if (views_.onModal) views_.onModal(*this);
  modal_ = false;
  return result_ == ModalResult::None ? ModalResult::Cancel : result_;
}

void FakeDialogView::EndModal(ModalResult result) {
  // Only the first EndModal of a showing counts; later ones are ignored.
  if (result_ == ModalResult::None) result_ = result;
}

void FakeDialogView::ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) {
  views_.messages.push_back({caption, text, kind, this});
}

bool FakeDialogView::Click(ControlId id) {
  auto it = controls_.find(id);
  if (it == controls_.end() || !it->second.enabled || !IsShowing(id)) return false;
  State& state = it->second;
  switch (state.design.kind) {
    case ControlKind::CheckBox:
      // The check flips before the event, so the handler reads the new state.
      state.checked = !state.checked;
      break;
    case ControlKind::Button:
      break;
    case ControlKind::Label:
      // A label is clickable only when designed as a link.
      if (!state.design.link) return false;
      break;
    default:
      return false;
  }
  Raise({DialogEventKind::Click, id, -1});
  return true;
}

bool FakeDialogView::Type(ControlId id, const std::string& text) {
  State* state = Reachable(id, ControlKind::Edit);
  if (!state) state = Reachable(id, ControlKind::Memo);
  if (!state || state->design.readOnly) return false;
  // maxLength counts characters, not bytes; 0 or less means no limit.
  state->text = state->design.maxLength > 0 ? FirstCharacters(text, state->design.maxLength) : text;
  Raise({DialogEventKind::Change, id, -1});
  return true;
}

bool FakeDialogView::Select(ControlId id, int index) {
  State* state = Reachable(id, ControlKind::ComboBox);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) return false;
  // Change only when the choice differs; CloseUp follows every time, as the list closes either
  // way.
  const bool changed = state->itemIndex != index;
  state->itemIndex = index;
  if (changed) Raise({DialogEventKind::Change, id, -1});
  Raise({DialogEventKind::CloseUp, id, -1});
  return true;
}

bool FakeDialogView::CheckItem(ControlId id, int index, bool checked) {
  State* state = Reachable(id, ControlKind::CheckList);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) return false;
  // Clicking a box to the state it already has succeeds without an event.
  if (state->itemChecked[index] == checked) return true;
  state->itemChecked[index] = checked;
  // The event carries the item index, where the other events carry -1.
  Raise({DialogEventKind::Change, id, index});
  return true;
}

bool FakeDialogView::Slide(ControlId id, int position) {
  State* state = Reachable(id, ControlKind::TrackBar);
  if (!state) return false;
  // Change is raised even when the clamped position equals the old one.
  SetPosition(id, position);
  Raise({DialogEventKind::Change, id, -1});
  return true;
}

bool FakeDialogView::SelectPage(ControlId tabControl, ControlId pageId) {
  State* tab = Reachable(tabControl, ControlKind::TabControl);
  const State* page = Find(pageId, ControlKind::TabPage);
  // The page must belong to this tab and be visible itself; its enabled flag is not looked at.
  if (!tab || !page || page->design.parent != tabControl || !page->visible) return false;
  tab->activePage = pageId;
  return true;
}

bool FakeDialogView::ChooseMenu(ControlId id) {
  // Menu items exist only in the design and have no enabled or visible state, so any designed item
  // can be chosen.
  for (const MenuDesign& menu : design_.menu) {
    for (const MenuItemDesign& item : menu.items) {
      if (item.id != id) continue;
      Raise({DialogEventKind::Menu, id, -1});
      return true;
    }
  }
  return false;
}

void FakeDialogView::CloseByUser() {
  // Outside ShowModal the close button does nothing.
  if (modal_) EndModal(ModalResult::Cancel);
}

const gfx::Bitmap& FakeDialogView::Image(ControlId id) const {
  static const gfx::Bitmap kNone;
  const State* state = Find(id, ControlKind::Image);
  return state ? state->image : kNone;
}

bool FakeDialogView::IsShowing(ControlId id) const {
  // Climbs the parent links until the form is reached; a chain that ends elsewhere, or loops so
  // that 64 steps pass, counts as not showing.
  for (int depth = 0; depth < 64; ++depth) {
    auto it = controls_.find(id);
    if (it == controls_.end() || !it->second.visible) return false;
    if (id == kFormId) return true;
    id = it->second.design.parent;
  }
  return false;
}

const ControlDesign* FakeDialogView::Control(ControlId id) const {
  auto it = controls_.find(id);
  // The form has no ControlDesign of its own, so kFormId gives null.
  return it != controls_.end() && id != kFormId ? &it->second.design : nullptr;
}

std::unique_ptr<DialogView> FakeDialogViews::CreateView(const DialogDesign& design, DialogView* owner) {
  return std::make_unique<FakeDialogView>(*this, design, owner);
}

FakeDialogView* FakeDialogViews::Find(const std::string& name) const {
  // Searched from the back so that the newest live view of a design wins when several are open.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if ((*it)->Design().name == name) return *it;
  }
  return nullptr;
}

}  // namespace platform::fake
