#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/core/Commands.h"
#include "ui/core/DrawBuffer.h"
#include "ui/core/Event.h"
#include "ui/core/Geometry.h"
#include "ui/core/Palette.h"

namespace ui {

class TGroup;

// View state flags.
enum : uint16_t {
  sfVisible = 0x0001,
  sfCursorVis = 0x0002,
  sfCursorIns = 0x0004,
  sfShadow = 0x0008,
  sfActive = 0x0010,
  sfSelected = 0x0020,
  sfFocused = 0x0040,
  sfDragging = 0x0080,
  sfDisabled = 0x0100,
  sfModal = 0x0200,
  sfDefault = 0x0400,
  sfExposed = 0x0800,
};

// View options.
enum : uint16_t {
  ofSelectable = 0x0001,
  ofTopSelect = 0x0002,
  ofFirstClick = 0x0004,
  ofFramed = 0x0008,
  ofPreProcess = 0x0010,
  ofPostProcess = 0x0020,
  ofBuffered = 0x0040,
  ofTileable = 0x0080,
  ofCenterX = 0x0100,
  ofCenterY = 0x0200,
  ofCentered = 0x0300,
  ofValidate = 0x0400,
};

// How a view follows a change of its owner's size.
enum : uint8_t {
  gfGrowLoX = 0x01,
  gfGrowLoY = 0x02,
  gfGrowHiX = 0x04,
  gfGrowHiY = 0x08,
  gfGrowAll = 0x0F,
  gfGrowRel = 0x10,
};

// Dragging modes.
enum : uint8_t {
  dmDragMove = 0x01,
  dmDragGrow = 0x02,
  dmLimitLoX = 0x10,
  dmLimitLoY = 0x20,
  dmLimitHiX = 0x40,
  dmLimitHiY = 0x80,
  dmLimitAll = 0xF0,
};

// Help contexts that the framework itself uses.
enum : uint16_t {
  hcNoContext = 0,
  hcDragging = 1,
};

// The three phases of a focused event's delivery within a group.
enum class TPhase { Focused, PreProcess, PostProcess };

// The base of everything on the screen. A view is owned by the group it is
// inserted into; Owner is a plain back-pointer.
class TView {
 public:
  explicit TView(const TRect& bounds);
  virtual ~TView();
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  // --- Overridable behaviour -------------------------------------------
  virtual void Draw();
  virtual void HandleEvent(TEvent& event);
  virtual TPalette GetPalette() const;
  virtual uint16_t GetHelpCtx();
  // False refuses the command (cmValid asks whether construction worked).
  virtual bool Valid(uint16_t command);
  virtual void SetState(uint16_t aState, bool enable);
  virtual void ChangeBounds(const TRect& bounds);
  virtual void SizeLimits(TPoint& min, TPoint& max);
  virtual void CalcBounds(TRect& bounds, TPoint delta);
  // Where a view of size within an owner of ownerSize starts when centred:
  // never before the owner's first column or row, so a view larger than
  // its owner is clipped at its far side only.
  static int CentredOrigin(int ownerSize, int size) { return std::max(0, (ownerSize - size) / 2); }
  // Dialog data transfer: the size of this view's part of the record, and
  // copying it out of and into the record.
  virtual size_t DataSize();
  virtual void GetData(void* rec);
  virtual void SetData(const void* rec);
  virtual uint16_t Execute();
  virtual void EndModal(uint16_t command);
  virtual void Awaken() {}

  // --- Geometry -----------------------------------------------------------
  TRect GetBounds() const;
  TRect GetExtent() const;
  TRect GetClipRect() const;
  void SetBounds(const TRect& bounds);
  void Locate(TRect bounds);
  void MoveTo(int x, int y);
  void GrowTo(int x, int y);
  TPoint MakeGlobal(TPoint local) const;
  TPoint MakeLocal(TPoint global) const;
  bool MouseInView(TPoint global) const;
  bool ContainsMouse(const TEvent& event) const;

  // --- State --------------------------------------------------------------
  bool GetState(uint16_t aState) const { return (State & aState) == aState; }
  void Show();
  void Hide();
  void Select();
  bool Focus();
  bool IsSelected() const;
  void BlockCursor();
  void NormalCursor();
  void ShowCursor();
  void HideCursor();
  void SetCursor(int x, int y);

  // --- Drawing ------------------------------------------------------------
  // Asks for this view to be shown anew; the framework repaints the whole
  // screen into its buffer before it next waits and sends only the changed
  // cells to the terminal.
  void DrawView();
  bool Exposed() const;
  // Maps a colour index through this view's palette and its owners' to an
  // attribute.
  uint8_t MapColor(uint8_t index) const;
  // Two indices packed as (hi << 8) | lo, mapped to a pair of attributes.
  TAttrPair GetColor(uint16_t color) const;
  // Writes into the screen buffer, clipped to this view. Only meaningful
  // inside Draw.
  void WriteBuf(int x, int y, int w, int h, const TDrawBuffer& buf);
  void WriteLine(int x, int y, int w, int h, const TDrawBuffer& buf);
  void WriteStr(int x, int y, std::string_view bytes, uint8_t colorIndex);
  void WriteChar(int x, int y, char32_t ch, uint8_t colorIndex, int count);
  void WriteCells(int x, int y, const TCell* cells, int count);

  // --- Events -------------------------------------------------------------
  void GetEvent(TEvent& event);
  void PutEvent(const TEvent& event);
  void ClearEvent(TEvent& event);
  bool EventAvail();
  // Waits for the next mouse event of mask (or a mouse up); false at the
  // mouse up. Used while tracking a drag or a held button.
  bool MouseEvent(TEvent& event, uint16_t mask);
  void KeyEvent(TEvent& event);
  void DragView(TEvent& event, uint8_t mode, TRect limits, TPoint minSize, TPoint maxSize);

  // --- Commands -----------------------------------------------------------
  static bool CommandEnabled(uint16_t command);
  static void EnableCommands(const TCommandSet& commands);
  static void DisableCommands(const TCommandSet& commands);
  static void EnableCommand(uint16_t command);
  static void DisableCommand(uint16_t command);
  static void GetCommands(TCommandSet& commands);
  static void SetCommands(const TCommandSet& commands);
  // True once since the enabled set last changed; the idle pass uses it.
  static bool TakeCommandSetChanged();

  // The innermost modal view, or the application.
  static TView* TopView();
  TView* NextView() const;  // the next sibling in insertion order, or null
  TView* PrevView() const;

  // --- Fields, as the framework's users know them ----------------------
  TGroup* Owner = nullptr;
  TPoint Origin;
  TPoint Size;
  TPoint Cursor;
  uint8_t GrowMode = 0;
  uint8_t DragMode = dmLimitLoY;
  uint16_t HelpCtx = hcNoContext;
  uint16_t State = sfVisible;
  uint16_t Options = 0;
  uint16_t EventMask = evMouseDown | evKeyDown | evCommand;

  // Every command enabled but the window commands, which a selected
  // window turns on. A new application starts from this set.
  static TCommandSet DefaultCommands();
  // One command set for the whole program: any view enables and disables
  // commands in it, and the menus and the status line follow it; Changed
  // tells them at the next idle pass. Static because commands are switched
  // from code that holds no view, before and between windows.
  static TCommandSet CurCommandSet;
  static bool CommandSetChanged;
  // The modal view running now, whose loop takes the events: the event
  // loop's own state, reached from every nested modal loop.
  static TView* TheTopView;
};

// Sends an event to receiver and returns the InfoPtr of the view that
// cleared it (a broadcast's answer), or null.
void* Message(TView* receiver, uint16_t what, uint16_t command, void* info);

}  // namespace ui
