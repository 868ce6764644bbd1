#pragma once
// A small program with a menu tree and status definitions shaped like the
// application's, for the menu bar and status line tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Glyphs.h"
#include "ui/core/Menus.h"
#include "ui/core/StatusLine.h"

namespace menutest {

enum : uint16_t {
  cmSetup = 100,
  cmToggleLog = 104,
  cmShowClip = 114,
  cmSubscribe = 120,
  cmListSubscribe = 124,
  cmReadNext = 139,
  cmAbout = 190,
};

class TMenuTestApp : public ui::TProgram {
 public:
  explicit TMenuTestApp(ui::TScreenDriver& driver) : ui::TProgram(driver) { InitScreenViews(); }

  std::unique_ptr<ui::TView> InitMenuBar(ui::TRect r) override {
    using namespace ui;
    return std::make_unique<TMenuBar>(
        r, std::vector<TMenuItem>{
               SubMenu("~\xF0~", 0xFF9F, {MenuItem("~A~bout...", cmAbout, kbNoKey, 0xFF90)}),
               SubMenu("~S~ession", 0xFF0F,
                       {MenuItem("Se~t~up...", cmSetup, kbAltT, 0xFF00, "Alt-T"),
                        MenuItem("Verbose ~L~og", cmToggleLog, kbAltL, 0xFF04, "Alt-L"), MenuLine(),
                        MenuItem("E~x~it", cmQuit, kbAltX, 0xFF06, "Alt-X")}),
               SubMenu("~E~dit", 0xFF1F,
                       {MenuItem("~C~opy", cmCopy, kbCtrlIns, 0xFF12, "Ctrl-Ins"), MenuLine(),
                        MenuItem("~S~how Clipboard", cmShowClip, kbNoKey, 0xFF14)}),
               SubMenu("~G~roup", 0xFF2F,
                       {MenuItem("~S~ubscribe...", cmSubscribe, kbCtrlIns, 0xFF20, "Ctrl-Ins"),
                        MenuItem("Read ~N~ext", cmReadNext, kbAltN, 0xFF39, "Alt-N")}),
           });
  }

  std::unique_ptr<ui::TView> InitStatusLine(ui::TRect r) override {
    using namespace ui;
    std::vector<TStatusDef> defs = {
        {0x0000,
         0x00FF,
         {{"", kbF10, cmMenu}, {"~Alt-X~ Exit", kbAltX, cmQuit}, {"~Alt-T~ Setup", kbAltT, cmSetup}}},
        {0x0500,
         0x05FF,
         {{"~ESC~ Clear", kbNoKey, cmCancel}, {"~Space~ Subscribe", kbNoKey, cmListSubscribe}}},
        {0x1000, 0xFDFF, {{"", kbF10, cmMenu}, {"~Alt-X~ Exit", kbAltX, cmQuit}}},
        // Never shown: the wider range above comes first.
        {0x2000, 0x2000, {{"~F9~ Shadowed", kbF9, cmAbout}}},
        StatusHint(0xFF9F, "General System Functions"),
        StatusHint(0xFF90, "Display Program Information"),
        StatusHint(0xFF0F, "News server session-related functions"),
        StatusHint(0xFF00, "Specify user setup information"),
        StatusHint(0xFF04, "Toggle verbose mode of connection log"),
        StatusHint(0xFF06, "Exit the program"),
        StatusHint(0xFF1F, "File and Clipboard editing functions"),
        StatusHint(0xFF12, "Copy the selected text to the Clipboard"),
        StatusHint(0xFF14, "Open the Clipboard window"),
        StatusHint(0xFF2F, "News group functions"),
        StatusHint(0xFF20, "Subscribe to a news group"),
        // 0xFF39 (Read Next) has no hint: the line goes empty.
    };
    return std::make_unique<TStatusLine>(r, std::move(defs));
  }

  ui::TMenuBar* Bar() { return dynamic_cast<ui::TMenuBar*>(MenuBar); }
  ui::TStatusLine* Status() { return dynamic_cast<ui::TStatusLine*>(StatusLine); }
};

// Takes the focus and records every command that reaches it.
class TRecorder : public ui::TView {
 public:
  explicit TRecorder(const ui::TRect& r, uint16_t helpCtx = ui::hcNoContext) : ui::TView(r) {
    Options |= ui::ofSelectable;
    HelpCtx = helpCtx;
  }
  void HandleEvent(ui::TEvent& e) override {
    if (e.What == ui::evCommand) {
      Seen.push_back(e.Message.Command);
      if (Swallow) ClearEvent(e);
    }
  }
  std::vector<uint16_t> Seen;
  bool Swallow = true;  // false: record and pass on
};

// The harness running TMenuTestApp, with a recorder focused on the desktop.
struct TMenuHarness {
  explicit TMenuHarness(uint16_t helpCtx = ui::hcNoContext) {
    H.App.reset();
    auto app = std::make_unique<TMenuTestApp>(H.Driver);
    App = app.get();
    H.App = std::move(app);
    Rec = App->Desktop->Insert(std::make_unique<TRecorder>(ui::TRect(0, 0, 10, 5), helpCtx));
    H.Run();
  }

  // The screen row without trailing blanks.
  std::string Row(int y) const {
    std::string s = H.Row(y);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string StatusText() const {
    std::string s = Row(H.Driver.Size().y - 1);
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
  }
  // Where ASCII text first appears on the screen, or (-1,-1).
  ui::TPoint Find(std::string_view text) const {
    const ui::TPoint size = H.Driver.Size();
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x + static_cast<int>(text.size()) <= size.x; ++x) {
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
          same = H.Driver.CellAt(x + static_cast<int>(i), y).Ch == static_cast<char32_t>(text[i]);
        if (same) return {x, y};
      }
    return {-1, -1};
  }
  // n cells from (x, y) as UTF-8.
  std::string Text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += ui::Utf8Of(H.Driver.CellAt(x + i, y).Ch);
    return s;
  }
  uint8_t AttrOf(std::string_view text, int offset = 0) const {
    ui::TPoint p = Find(text);
    return p.x < 0 ? 0 : H.Driver.CellAt(p.x + offset, p.y).Attr;
  }
  uint8_t Color(uint8_t index) const { return App->MapColor(index); }

  // Runs a script while a modal loop (an open menu) waits: the first event
  // starts it, each later one is given when the program waits again. Calls
  // look after each event has been handled and the screen painted.
  template <typename F>
  void Walk(const std::vector<ui::TEvent>& script, F look) {
    size_t next = 1;
    H.Driver.SetStarvedHandler([&] {
      if (next > script.size()) return false;
      look(next - 1);
      if (next == script.size()) {
        ++next;
        return false;
      }
      H.Driver.PushEvent(script[next++]);
      return true;
    });
    H.Driver.PushEvent(script.front());
    H.Run();
    H.Driver.SetStarvedHandler(nullptr);
    if (next < script.size())
      ADD_FAILURE() << "the loop ended after event " << next - 1 << " of " << script.size();
    if (next <= script.size()) look(next - 1);
  }

  testing_support::TUiHarness H;
  TMenuTestApp* App = nullptr;
  TRecorder* Rec = nullptr;
};

}  // namespace menutest
