// The framework on a 132x50 screen: two windows and, in front, a dialog with
// a list box of 10,000 items, its scroll bar, an input line and buttons.
// Full redraws (every cell sent), redraws after one focus move, and
// dispatch of 100,000 queued key events.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/StaticText.h"

namespace {

constexpr int Cols = 132;
constexpr int Rows = 50;
constexpr int Items = 10000;
constexpr int KeyEvents = 100000;

// The screen under test, built once per benchmark.
struct TScene {
  TScene() : Driver(Cols, Rows), App(Driver) {
    App.InitScreenViews();
    auto* desk = App.Desktop;
    auto* w1 = desk->Insert(std::make_unique<ui::TWindow>(ui::TRect(0, 0, 70, 30), "Groups", 1));
    w1->Insert(std::make_unique<ui::TStaticText>(w1->InteriorBounds(), "\003A window behind the dialog"));
    auto* w2 = desk->Insert(std::make_unique<ui::TWindow>(ui::TRect(50, 10, 132, 48), "Articles", 2));
    w2->Palette = ui::TWindowPalette::Cyan;
    w2->Insert(std::make_unique<ui::TStaticText>(w2->InteriorBounds(), "Another one, partly covered"));

    auto dlg = std::make_unique<ui::TDialog>(ui::TRect(16, 3, 116, 45), "Select");
    auto* bar = dlg->Insert(std::make_unique<ui::TScrollBar>(ui::TRect(97, 3, 98, 34)));
    auto list = std::make_unique<ui::TListBox>(ui::TRect(2, 3, 97, 34), 2, bar);
    std::vector<std::string> items;
    items.reserve(Items);
    for (int i = 0; i < Items; ++i) items.push_back("comp.item." + std::to_string(i) + " some description");
    list->NewList(std::move(items));
    List = dlg->Insert(std::move(list));
    dlg->Insert(std::make_unique<ui::TLabel>(ui::TRect(2, 2, 20, 3), "~I~tems", List));
    Input = dlg->Insert(std::make_unique<ui::TInputLine>(ui::TRect(12, 36, 60, 37), 60));
    dlg->Insert(std::make_unique<ui::TLabel>(ui::TRect(2, 36, 11, 37), "~N~ame", Input));
    dlg->Insert(std::make_unique<ui::TButton>(ui::TRect(62, 38, 74, 40), "~O~K", ui::cmOK, ui::bfDefault));
    dlg->Insert(
        std::make_unique<ui::TButton>(ui::TRect(76, 38, 90, 40), "Cancel", ui::cmCancel, ui::bfNormal));
    Dialog = desk->Insert(std::move(dlg));
    List->Select();
    App.ProcessPending();
  }

  ui::TMemoryDriver Driver;
  ui::TProgram App;
  ui::TDialog* Dialog = nullptr;
  ui::TListBox* List = nullptr;
  ui::TInputLine* Input = nullptr;
};

// Forgets what the terminal shows, repaints every view and sends all
// 6,600 cells to the driver.
void BM_FullRedraw(benchmark::State& state) {
  TScene s;
  for (auto _ : state) s.App.RedrawAll();
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * Cols * Rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// One focus move in the list, then the paint that sends only what changed.
void BM_IncrementalRedraw(benchmark::State& state) {
  TScene s;
  bool down = true;
  for (auto _ : state) {
    s.List->FocusItem(s.List->Focused + (down ? 1 : -1));
    down = !down;
    s.App.UpdateScreen();
  }
}
BENCHMARK(BM_IncrementalRedraw)->Unit(benchmark::kMicrosecond);

// The focus move alone, without painting: what the redraw above adds.
void BM_FocusMoveOnly(benchmark::State& state) {
  TScene s;
  bool down = true;
  for (auto _ : state) {
    s.List->FocusItem(s.List->Focused + (down ? 1 : -1));
    down = !down;
  }
  s.App.NeedsRedraw = false;
}
BENCHMARK(BM_FocusMoveOnly)->Unit(benchmark::kNanosecond);

enum class TKeyMix { List, Mixed };

// Queues KeyEvents keys and times ProcessPending handling them all. List:
// Down/Up alternating into the focused list box. Mixed: in each run of ten,
// six arrows into the list, Tab to the input line, a letter and Backspace
// there, Shift-Tab back.
void QueueKeys(ui::TMemoryDriver& driver, TKeyMix mix) {
  static const uint16_t MixedRun[] = {ui::kbDown, ui::kbUp,  ui::kbDown, ui::kbUp,   ui::kbDown,
                                      ui::kbUp,   ui::kbTab, 'x',        ui::kbBack, ui::kbShiftTab};
  for (int i = 0; i < KeyEvents; ++i) {
    if (mix == TKeyMix::List)
      driver.PushKey(i % 2 == 0 ? ui::kbDown : ui::kbUp);
    else
      driver.PushKey(MixedRun[i % 10]);
  }
}

void KeyDispatch(benchmark::State& state, TKeyMix mix) {
  TScene s;
  for (auto _ : state) {
    state.PauseTiming();
    s.List->Select();
    s.List->FocusItem(0);
    s.App.ProcessPending();
    QueueKeys(s.Driver, mix);
    state.ResumeTiming();
    s.App.ProcessPending();
  }
  if (s.List->Focused != 0 || s.Dialog->Current != s.List) state.SkipWithError("keys went astray");
  const double events = static_cast<double>(state.iterations()) * KeyEvents;
  state.counters["events/s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
  state.counters["per event"] =
      benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_KeyDispatchList(benchmark::State& state) { KeyDispatch(state, TKeyMix::List); }
void BM_KeyDispatchMixed(benchmark::State& state) { KeyDispatch(state, TKeyMix::Mixed); }
BENCHMARK(BM_KeyDispatchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyDispatchMixed)->Unit(benchmark::kMillisecond);

// One key at a time, as a person types: the key, the idle pass and the
// paint before the program waits again.
void BM_KeyThenPaint(benchmark::State& state) {
  TScene s;
  bool down = true;
  for (auto _ : state) {
    s.Driver.PushKey(down ? ui::kbDown : ui::kbUp);
    down = !down;
    s.App.ProcessPending();
  }
}
BENCHMARK(BM_KeyThenPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
