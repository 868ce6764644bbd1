/*
 * Keeps a set of child views and draws them, routes events and state changes to them, tracks the
 * current one and runs modal loops. children_ lists the views back to front, while owned_ holds
 * the ownership, so a view lent through ExecView stands only in children_. Events pass from
 * HandleEvent to DoHandle, which filters them for each child. Handlers may insert or remove views
 * while a loop runs, so several loops walk a copy of children_. Focus changes go through
 * SetCurrent, which moves the selected and focused states along with Current.
 */
#include "ui/core/Group.h"

#include <algorithm>
#include <cstring>

#include "ui/core/Program.h"
#include "ui/core/ScreenBuffer.h"

namespace ui {

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
  Options |= ofSelectable | ofBuffered;
  // DoHandle tests a view's EventMask before calling it, so the full mask lets an enclosing group
  // pass on events of every class; the children's own masks then narrow them.
  EventMask = 0xFFFF;
}

TGroup::~TGroup() {
  // Children go in reverse insertion order, front first.
  Current = nullptr;
  // Each child leaves both lists and loses its Owner before it is deleted, so its destructor finds
  // no link back to this half-destroyed group. A lent view has no entry in owned_ and is only
  // detached.
  while (!children_.empty()) {
    TView* v = children_.back();
    children_.pop_back();
    auto it = std::find_if(owned_.begin(), owned_.end(), [v](const auto& p) { return p.get() == v; });
    if (it != owned_.end()) {
      std::unique_ptr<TView> doomed = std::move(*it);
      owned_.erase(it);
      doomed->Owner = nullptr;
      doomed.reset();
    } else {
      v->Owner = nullptr;
    }
  }
}

bool TGroup::IsChild(const TView* view) const {
  return std::find(children_.begin(), children_.end(), view) != children_.end();
}

bool TGroup::Contains(const TView* view) const { return IsChild(view); }

void TGroup::Draw() { DrawSubViews(); }

void TGroup::DrawSubViews() {
  TPaintContext* pc = CurrentPaint;
  if (!pc) return;
  // The paint context is shared, so origin and clip are changed for each child and put back after
  // it. Child origins are relative to the group.
  TPaintContext saved = *pc;
  for (TView* v : children_) {
    if (!v->GetState(sfVisible)) continue;
    TRect bounds(saved.Origin + v->Origin, saved.Origin + v->Origin + v->Size);
    TRect clip = bounds;
    clip.Intersect(saved.Clip);
    if (!clip.Empty()) {
      pc->Origin = bounds.a;
      pc->Clip = clip;
      v->Draw();
    }
    // The shadow falls on what earlier children drew, and later children paint over it. For bounds
    // (10,5)-(20,8) it covers columns 20-21 on rows 6-8, then columns 12-19 on row 8.
    if (v->GetState(sfShadow)) {
      // A shadow darkens two columns to the right and one row below.
      auto shade = [&](int x, int y) {
        // Tested against the group's clip, since the shadow lies outside the child's own. Only the
        // attribute changes, so the characters beneath stay readable.
        if (!saved.Clip.Contains({x, y})) return;
        if (x >= pc->Buffer->Width() || y >= pc->Buffer->Height()) return;
        TCell& c = pc->Buffer->At(x, y);
        c.Attr =
            static_cast<uint8_t>(TProgram::Application && TProgram::Application->MonoChrome() ? 0x07 : 0x08);
      };
      for (int y = bounds.a.y + 1; y <= bounds.b.y; ++y)
        for (int x = bounds.b.x; x < bounds.b.x + 2; ++x) shade(x, y);
      for (int x = bounds.a.x + 2; x < bounds.b.x; ++x) shade(x, bounds.b.y);
    }
    pc->Origin = saved.Origin;
    pc->Clip = saved.Clip;
  }
}

void TGroup::DoHandle(TView* p, TEvent& event) {
  // The caller may be walking a copy of children_, and an earlier handler may have removed this
  // view.
  if (!p || !IsChild(p)) return;
  // Broadcasts are not in this mask, so a disabled view still receives them.
  if (p->GetState(sfDisabled) && (event.What & (evMouse | evKeyboard | evCommand))) return;
  switch (Phase) {
    case TPhase::PreProcess:
      if (!(p->Options & ofPreProcess)) return;
      break;
    case TPhase::PostProcess:
      if (!(p->Options & ofPostProcess)) return;
      break;
    default:
      break;
  }
  if (event.What & p->EventMask) p->HandleEvent(event);
}

void TGroup::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.What == evNothing) return;
  if (event.What & (evKeyboard | evCommand)) {
    std::vector<TView*> snapshot = children_;
    // Keys and commands make three passes: ofPreProcess views, Current, then ofPostProcess views.
    // Phase is a member because views can read it through their owner, as hot keys do. A handler
    // stops the passes by setting What to evNothing.
    Phase = TPhase::PreProcess;
    for (TView* v : snapshot) {
      if (event.What == evNothing) break;
      DoHandle(v, event);
    }
    Phase = TPhase::Focused;
    if (event.What != evNothing) DoHandle(Current, event);
    Phase = TPhase::PostProcess;
    for (TView* v : snapshot) {
      if (event.What == evNothing) break;
      DoHandle(v, event);
    }
    Phase = TPhase::Focused;
  } else {
    Phase = TPhase::Focused;
    if (event.What & evMouse) {
      // Searched front to back, and only the first view under the mouse is offered the event. A
      // disabled view there still blocks those behind it.
      for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if ((*it)->ContainsMouse(event)) {
          DoHandle(*it, event);
          break;
        }
      }
    } else {
      std::vector<TView*> snapshot = children_;
      for (TView* v : snapshot) {
        if (event.What == evNothing) break;
        DoHandle(v, event);
      }
    }
  }
}

uint16_t TGroup::GetHelpCtx() {
  uint16_t h = hcNoContext;
  if (Current) h = Current->GetHelpCtx();
  if (h == hcNoContext) h = TView::GetHelpCtx();
  return h;
}

bool TGroup::Valid(uint16_t command) {
  // Giving up the focus concerns only the current view, and only if it has ofValidate. For other
  // commands a single refusal from any child is enough.
  if (command == cmReleasedFocus) {
    if (Current && (Current->Options & ofValidate)) return Current->Valid(command);
    return true;
  }
  std::vector<TView*> snapshot = children_;
  for (TView* v : snapshot)
    if (IsChild(v) && !v->Valid(command)) return false;
  return true;
}

void TGroup::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  switch (aState) {
    case sfActive:
    case sfDragging:
      for (TView* v : std::vector<TView*>(children_)) v->SetState(aState, enable);
      break;
    case sfFocused:
      if (Current) Current->SetState(sfFocused, enable);
      break;
    case sfExposed:
      for (TView* v : std::vector<TView*>(children_))
        if (v->GetState(sfVisible)) v->SetState(sfExposed, enable);
      break;
    default:
      break;
  }
}

void TGroup::ChangeBounds(const TRect& bounds) {
  // Taken before SetBounds, while Size is still the old one. Growing from 40x10 to 50x12 gives d =
  // (10,2); a mere move gives zero and leaves the children's relative bounds alone.
  TPoint d = (bounds.b - bounds.a) - Size;
  SetBounds(bounds);
  if (d.x != 0 || d.y != 0) {
    for (TView* v : std::vector<TView*>(children_)) {
      TRect r;
      v->CalcBounds(r, d);
      v->ChangeBounds(r);
    }
  }
  DrawView();
}

size_t TGroup::DataSize() {
  size_t n = 0;
  for (TView* v : children_) n += v->DataSize();
  return n;
}

// The record is the children's data end to end in children_ order: sizes 2, 0 and 4 start at
// offsets 0, 2 and 2. The buffer must hold DataSize() bytes, and reordering children changes the
// layout.
void TGroup::GetData(void* rec) {
  auto* p = static_cast<unsigned char*>(rec);
  for (TView* v : children_) {
    v->GetData(p);
    p += v->DataSize();
  }
}

void TGroup::SetData(const void* rec) {
  auto* p = static_cast<const unsigned char*>(rec);
  for (TView* v : children_) {
    v->SetData(p);
    p += v->DataSize();
  }
}

uint16_t TGroup::Execute() {
  do {
    // Zero means "still running", so it cannot serve as an ending command. If Valid refuses the
    // command, the loop starts again.
    EndState = 0;
    do {
      TEvent e;
      GetEvent(e);
      HandleEvent(e);
    } while (EndState == 0);
  } while (!Valid(EndState));
  return EndState;
}

void TGroup::EndModal(uint16_t command) {
  if (GetState(sfModal))
    EndState = command;
  else
    TView::EndModal(command);
}

void TGroup::Awaken() {
  for (TView* v : children_) v->Awaken();
}

TView* TGroup::Insert(std::unique_ptr<TView> view) { return InsertBefore(std::move(view), nullptr); }

TView* TGroup::InsertBefore(std::unique_ptr<TView> view, TView* target) {
  if (!view) return nullptr;
  TView* p = view.get();
  owned_.push_back(std::move(view));
  if (p->Options & ofCenterX) p->Origin.x = CentredOrigin(Size.x, p->Size.x);
  if (p->Options & ofCenterY) p->Origin.y = CentredOrigin(Size.y, p->Size.y);
  // Placing the view before target in the list puts it directly behind target on screen. With a
  // null or unknown target it goes to the end, in front of all.
  auto at = target ? std::find(children_.begin(), children_.end(), target) : children_.end();
  if (target && at == children_.end()) at = children_.end();
  if (!target) {
    children_.push_back(p);
  } else {
    children_.insert(at, p);
  }
  p->Owner = this;
  if (GetState(sfActive) && p->GetState(sfVisible)) p->SetState(sfActive, true);
  if (p->GetState(sfVisible) && (p->Options & ofSelectable) && !p->GetState(sfDisabled)) SetCurrent(p);
  DrawView();
  return p;
}

std::unique_ptr<TView> TGroup::Remove(TView* view) {
  if (!view || !IsChild(view)) return nullptr;
  bool wasCurrent = Current == view;
  // Done while the view is still a child, so it is told that it lost selection and focus.
  // ResetCurrent must wait until it is out of the list, or it could be chosen again.
  if (wasCurrent) SetCurrent(nullptr, false);
  children_.erase(std::find(children_.begin(), children_.end(), view));
  view->Owner = nullptr;
  if (view->GetState(sfActive)) view->State &= static_cast<uint16_t>(~sfActive);
  if (wasCurrent) ResetCurrent();
  DrawView();
  auto it = std::find_if(owned_.begin(), owned_.end(), [view](const auto& p) { return p.get() == view; });
  if (it == owned_.end()) return nullptr;
  std::unique_ptr<TView> out = std::move(*it);
  owned_.erase(it);
  return out;
}

void TGroup::Destroy(TView* view) {
  std::unique_ptr<TView> doomed = Remove(view);
  doomed.reset();
}

void TGroup::ResetCurrent() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    TView* v = *it;
    if (v->GetState(sfVisible) && (v->Options & ofSelectable) && !v->GetState(sfDisabled)) {
      SetCurrent(v);
      return;
    }
  }
  SetCurrent(nullptr);
}

uint16_t TGroup::ExecView(TView* p) {
  if (!p) return cmCancel;
  uint16_t saveOptions = p->Options;
  TGroup* saveOwner = p->Owner;
  TView* saveTop = TheTopView;
  TView* saveCurrent = Current;
  TCommandSet saveCommands;
  GetCommands(saveCommands);

  TheTopView = p;
  // Keeps ResetCurrent and SelectNext from picking the modal view; SetCurrent below does not test
  // this option.
  p->Options &= static_cast<uint16_t>(~ofSelectable);
  p->SetState(sfModal, true);
  if (!saveOwner) {
    // Lent, not owned: the caller keeps the view. It is placed as Insert
    // would place it.
    if (p->Options & ofCenterX) p->Origin.x = CentredOrigin(Size.x, p->Size.x);
    if (p->Options & ofCenterY) p->Origin.y = CentredOrigin(Size.y, p->Size.y);
    children_.push_back(p);
    p->Owner = this;
    if (GetState(sfActive)) p->SetState(sfActive, true);
  }
  SetCurrent(p);
  DrawView();

  // Put everything back also when the modal loop is left by an exception
  // (a test's halt), so no lent view stays behind among the children.
  struct TRestore {
    TGroup* self;
    TView* p;
    TGroup* saveOwner;
    TView* saveTop;
    TView* saveCurrent;
    uint16_t saveOptions;
    TCommandSet saveCommands;
    // Runs after Execute has returned its result, so p must still exist then. A null saveOwner
    // marks a lent view, the only kind taken out again.
    ~TRestore() {
      if (!saveOwner && self->IsChild(p)) {
        if (self->Current == p) self->SetCurrent(nullptr);
        self->children_.erase(std::find(self->children_.begin(), self->children_.end(), p));
        p->Owner = nullptr;
        p->State &= static_cast<uint16_t>(~sfActive);
      }
      // The earlier current view may have been removed during the loop; IsChild compares pointers
      // only and does not touch it.
      if (saveCurrent && self->IsChild(saveCurrent))
        self->SetCurrent(saveCurrent);
      else if (self->Current == p || !self->Current)
        self->ResetCurrent();
      p->SetState(sfModal, false);
      p->Options = saveOptions;
      TheTopView = saveTop;
      SetCommands(saveCommands);
      self->DrawView();
    }
  } restore{this, p, saveOwner, saveTop, saveCurrent, saveOptions, saveCommands};
  uint16_t result = p->Execute();
  return result;
}

void TGroup::SelectNext(bool forwards) {
  if (children_.empty()) return;
  auto n = static_cast<int>(children_.size());
  int start = -1;
  if (Current) {
    auto it = std::find(children_.begin(), children_.end(), Current);
    start = static_cast<int>(it - children_.begin());
  }
  // With no current view, the first step lands on index 0 going forwards and on n - 1 going
  // backwards.
  if (start < 0) start = forwards ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    // Adding n * 2 keeps the dividend from going negative: with n = 4, one step back from 0 is 7 %
    // 4 = 3. The last step returns to the start, so a sole candidate is found again.
    int i = forwards ? (start + step) % n : (start - step + n * 2) % n;
    TView* v = children_[static_cast<size_t>(i)];
    if (v->GetState(sfVisible) && (v->Options & ofSelectable) && !v->GetState(sfDisabled)) {
      v->Select();
      return;
    }
  }
}

void TGroup::SetCurrent(TView* p, bool normalSelect) {
  if (Current == p) return;
  (void)normalSelect;
  TView* old = Current;
  if (old) {
    // The old view hears of its loss before Current changes. Focus is passed on only while the
    // group itself has it; otherwise SetState hands it to Current later.
    if (GetState(sfFocused)) old->SetState(sfFocused, false);
    old->SetState(sfSelected, false);
  }
  Current = p;
  if (p) {
    p->SetState(sfSelected, true);
    if (GetState(sfFocused)) p->SetState(sfFocused, true);
  }
  DrawView();
}

void TGroup::MakeFirst(TView* view) {
  auto it = std::find(children_.begin(), children_.end(), view);
  // The end of the list is the front, so a view already there needs no redraw. Moving one also
  // changes the Tab order.
  if (it == children_.end() || it + 1 == children_.end()) return;
  children_.erase(it);
  children_.push_back(view);
  DrawView();
}

void TGroup::ForEach(const std::function<void(TView*)>& action) {
  for (TView* v : std::vector<TView*>(children_))
    if (IsChild(v)) action(v);
}

TView* TGroup::FirstThat(const std::function<bool(TView*)>& test) {
  // Tests from the back of the drawing order, so of several matches the rearmost wins.
  for (TView* v : std::vector<TView*>(children_))
    if (IsChild(v) && test(v)) return v;
  return nullptr;
}

}  // namespace ui
