// Appending an article to an editor one line at a time, the way reading
// loads it: 20,000 lines of 60 characters, until the 65,520-byte buffer
// refuses one, then one redraw of the screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"
#include "ui/editor/EditWindow.h"

namespace {

constexpr int Lines = 20000;
// With CR LF added each line is 62 bytes, so 65,520 bytes take at most 1,056 of them and the loop
// ends long before 20,000.
constexpr size_t LineChars = 60;

std::string Line(int i) {
  std::string s = "line " + std::to_string(i) + " ";
  s.resize(LineChars, 'x');
  return s + "\r\n";
}

void AppendUntilFull(benchmark::State& state, bool hidden) {
  bool overflow = false;
  ui::TEditorShare editors;
  // The full buffer is reported through this callback, which sets the flag that ends the append
  // loop; the other kinds are just answered with OK.
  editors.Dialog = [&](uint16_t kind, void*) -> uint16_t {
    if (kind == ui::edOutOfMemory) overflow = true;
    return ui::cmOK;
  };
  ui::TMemoryDriver driver(80, 25);
  ui::TProgram app(driver);
  app.InitScreenViews();
  auto* w = app.Desktop->Insert(
      std::make_unique<ui::TEditWindow>(editors, app.Desktop->GetExtent(), "", 2, "Bench", true));
  // Built ahead so that formatting the text is not timed.
  std::vector<std::string> lines;
  for (int i = 0; i < Lines; ++i) lines.push_back(Line(i));
  int appended = 0;
  for (auto _ : state) {
    // Each iteration starts from an empty editor; this clearing is timed too.
    w->Editor->SetText({});
    overflow = false;
    appended = 0;
    if (hidden) w->Editor->Hide();
    for (int i = 0; i < Lines && !overflow; ++i)
      if (w->Editor->InsertText(lines[static_cast<size_t>(i)], false)) ++appended;
    w->Editor->ExecCommand(ui::cmTextStart);
    // Must come before UpdateScreen, so that both variants finish with the editor visible.
    if (hidden) w->Editor->Show();
    app.UpdateScreen();
  }
  // Reset in every iteration, so this is the last one's count, not a sum.
  state.counters["lines"] = appended;
  state.counters["bytes"] = static_cast<double>(w->Editor->TextLength());
}

void BM_AppendLinesHidden(benchmark::State& state) { AppendUntilFull(state, true); }
void BM_AppendLinesShown(benchmark::State& state) { AppendUntilFull(state, false); }

BENCHMARK(BM_AppendLinesHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendLinesShown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
