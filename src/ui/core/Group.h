#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ui/core/View.h"

namespace ui {

// A view made of views. The group owns what is inserted into it; children
// are kept in insertion order, which is both the Tab order and the drawing
// order (the last inserted is in front).
class TGroup : public TView {
 public:
  explicit TGroup(const TRect& bounds);
  ~TGroup() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  uint16_t GetHelpCtx() override;
  bool Valid(uint16_t command) override;
  void SetState(uint16_t aState, bool enable) override;
  void ChangeBounds(const TRect& bounds) override;
  size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;
  uint16_t Execute() override;
  void EndModal(uint16_t command) override;
  void Awaken() override;

  // Inserts in front of every other child and selects it if selectable.
  TView* Insert(std::unique_ptr<TView> view);
  template <typename T>
  T* Insert(std::unique_ptr<T> view) {
    T* raw = view.get();
    Insert(std::unique_ptr<TView>(std::move(view)));
    return raw;
  }
  // Inserts directly behind `target` (or at the back when target is null).
  TView* InsertBefore(std::unique_ptr<TView> view, TView* target);
  // Takes a child out and hands its ownership back (null for a view that
  // was lent through ExecView).
  std::unique_ptr<TView> Remove(TView* view);
  // Removes and deletes a child. The caller must not touch it afterwards;
  // a view may destroy itself this way as the last thing it does.
  void Destroy(TView* view);

  // Runs view modally (inserting it first if it has no owner; it is removed
  // again, still owned by the caller) and returns the command that ended it.
  uint16_t ExecView(TView* view);

  void SelectNext(bool forwards);
  // Selects the front-most visible, selectable child (or none).
  void ResetCurrent();
  void SetCurrent(TView* view, bool normalSelect = true);
  // Brings a child to the front of the drawing order.
  void MakeFirst(TView* view);
  void ForEach(const std::function<void(TView*)>& action);
  TView* FirstThat(const std::function<bool(TView*)>& test);
  bool Contains(const TView* view) const;
  const std::vector<TView*>& Children() const { return children_; }
  TView* First() const { return children_.empty() ? nullptr : children_.front(); }

  // Paints every visible child into the current paint context.
  void DrawSubViews();

  TView* Current = nullptr;
  TPhase Phase = TPhase::Focused;
  uint16_t EndState = 0;

 private:
  void FocusedEvent(TEvent& event);
  void DoHandle(TView* view, TEvent& event);
  bool IsChild(const TView* view) const;

  std::vector<TView*> children_;
  std::vector<std::unique_ptr<TView>> owned_;
};

}  // namespace ui
