#pragma once
#include <memory>

#include "ui/core/Group.h"
#include "ui/core/ScreenBuffer.h"
#include "ui/core/ScreenDriver.h"

namespace ui {

class TDesktop;

// The application: owns the screen, the event loop with its one pending
// event, the command sets' idle notice, and the three fixed views (menu
// bar, desktop, status line).
class TProgram : public TGroup {
 public:
  explicit TProgram(TScreenDriver& driver);
  ~TProgram() override;

  // Builds status line, menu bar and desktop through the Init* overrides.
  // A derived application calls it first thing in its constructor.
  void InitScreenViews();

  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  // Quitting on an end signal asks no view whether it may close: nobody may
  // be there to answer.
  bool Valid(uint16_t command) override;

  // An end signal (SIGHUP, SIGTERM, SIGINT) has arrived: every modal loop
  // is cancelled and the program's own loop gets cmQuit, so the program
  // ends as its Exit command ends it.
  static bool EndRequested();

  virtual void Idle();
  virtual void OutOfMemory();
  virtual std::unique_ptr<TView> InitStatusLine(TRect bounds);
  virtual std::unique_ptr<TView> InitMenuBar(TRect bounds);
  virtual std::unique_ptr<TDesktop> InitDesktop(TRect bounds);

  // The event loop: runs until cmQuit.
  void Run();
  // For tests: handles events until neither the pending slot nor the
  // driver has one, then runs one idle pass and paints.
  void ProcessPending();

  void GetProgramEvent(TEvent& event);
  // The one pending-event slot: a later event replaces one not yet taken.
  void PutProgramEvent(const TEvent& event);
  bool HasPendingEvent() const { return pending_.What != evNothing; }

  // Returns view if it is usable: not when memory is low (the out-of-memory
  // hook runs) nor when it reports itself invalid. The view is destroyed
  // when refused.
  template <typename T>
  std::unique_ptr<T> ValidView(std::unique_ptr<T> view) {
    if (!view) return nullptr;
    if (LowMemory()) {
      view.reset();
      OutOfMemory();
      return nullptr;
    }
    if (!view->Valid(cmValid)) return nullptr;
    return view;
  }
  static bool LowMemory();

  // Screen: paints everything that changed and shows it.
  void UpdateScreen();
  void RedrawAll();  // forgets what the terminal shows and paints it all
  // Flips between 25 and 43/50 lines and lays the application out anew.
  void SetTallMode(bool tall);
  bool TallMode() const { return tall_; }
  // Gives the terminal to a child process and takes it back afterwards.
  void SuspendScreen();
  void ResumeScreen();

  void Tone(int hz, int ms) { driver_.Tone(hz, ms); }
  TScreenDriver& Driver() { return driver_; }
  const TScreenBuffer& Screen() const { return front_; }
  bool MonoChrome() const { return mono_; }

  TDesktop* Desktop = nullptr;
  TView* MenuBar = nullptr;
  TView* StatusLine = nullptr;

  // The one program object: modal loops, idle passes and boxes opened from
  // anywhere reach its event loop and desktop through it.
  static TProgram* Application;
  // Set by DrawView; the next UpdateScreen repaints.
  bool NeedsRedraw = true;

 private:
  void TrackMouse(TEvent& event);
  TPoint ScreenSize() const;
  void CheckResize();
  void Layout();
  // Blanks the half of a wide character whose other half was drawn over.
  void MendWideChars();

  TScreenDriver& driver_;
  TScreenBuffer back_;
  TScreenBuffer front_;
  TEvent pending_;
  bool tall_ = false;
  bool mono_ = false;
  bool forceFull_ = true;
  // Mouse state for double clicks and auto-repeat.
  uint8_t lastButtons_ = 0;
  TPoint lastWhere_;
  uint64_t lastDownTicks_ = 0;
  TPoint lastDownWhere_{-1, -1};
  uint64_t autoTicks_ = 0;
  bool lastWasDouble_ = false;
};

// Short form for the framework's users.
inline TProgram* Application() { return TProgram::Application; }

}  // namespace ui
