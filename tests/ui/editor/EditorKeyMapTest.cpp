/*
 * Checks the translation of single keys into editor commands without any editor or screen. A
 * TEditorKeyMap remembers a Ctrl-K or Ctrl-Q between calls to Translate, so the tests feed it
 * whole key sequences and compare the answer to each key in turn. Reset drops the remembered
 * prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/Commands.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditorKeyMap.h"

using namespace ui;

namespace {

TKeyDownEvent Key(uint16_t code) {
  TKeyDownEvent k;
  k.KeyCode = code;
  return k;
}

// Turns a result into text, so that a failure is readable and the command number counts only for
// Run.
std::string Shown(const TEditorKeyMap::TResult& r) {
  switch (r.Kind) {
    case TEditorKeyMap::TResult::Run:
      return "run " + std::to_string(r.Command);
    case TEditorKeyMap::TResult::Consumed:
      return "consumed";
    default:
      return "other";
  }
}

const TEditorKeyMap::TResult Other{};
const TEditorKeyMap::TResult Consumed{TEditorKeyMap::TResult::Consumed, 0};
TEditorKeyMap::TResult Runs(uint16_t command) { return {TEditorKeyMap::TResult::Run, command}; }

// A prefix key and whatever follows it are never passed on for typing. After Ctrl-Q and z, for
// example, a y is an ordinary character again.
TEST(EditorKeyMap, KeysAndPrefixesGiveCommandsInTurn) {
  struct {
    const char* what;
    std::vector<uint16_t> keys;
    std::vector<TEditorKeyMap::TResult> results;
  } rows[] = {
      {"a key of its own", {kbCtrlEnd}, {Runs(cmTextEnd)}},
      {"a WordStar control letter", {CtrlKeyCode('Y')}, {Runs(cmDelLine)}},
      {"a plain character is typed", {'x'}, {Other}},
      {"a character outside the PC set is typed", {kbOtherChar}, {Other}},
      {"a control letter with no command", {CtrlKeyCode('B')}, {Other}},
      {"Ctrl-K B", {CtrlKeyCode('K'), 'b'}, {Consumed, Runs(cmStartSelect)}},
      {"Ctrl-K Ctrl-H", {CtrlKeyCode('K'), CtrlKeyCode('H')}, {Consumed, Runs(cmHideSelect)}},
      {"Ctrl-Q F in upper case", {CtrlKeyCode('Q'), 'F'}, {Consumed, Runs(cmFind)}},
      {"a letter only Ctrl-Q knows, after Ctrl-K", {CtrlKeyCode('K'), 'y'}, {Consumed, Consumed}},
      {"an arrow after a prefix is swallowed, the next one moves",
       {CtrlKeyCode('Q'), kbLeft, kbLeft},
       {Consumed, Consumed, Runs(cmCharLeft)}},
      {"a prefix lasts for one key only", {CtrlKeyCode('Q'), 'z', 'y'}, {Consumed, Consumed, Other}},
      {"a prefix after a prefix is its second key",
       {CtrlKeyCode('K'), CtrlKeyCode('Q'), 'f'},
       {Consumed, Consumed, Other}},
  };
  for (const auto& row : rows) {
    // A new map for each row, so that a prefix left pending by one cannot change the next.
    TEditorKeyMap map;
    // The loop indexes both lists by the same number, so a row of unequal lengths must stop here.
    ASSERT_EQ(row.keys.size(), row.results.size()) << row.what;
    for (size_t i = 0; i < row.keys.size(); ++i)
      EXPECT_EQ(Shown(map.Translate(Key(row.keys[i]))), Shown(row.results[i])) << row.what << ", key " << i;
  }
}

TEST(EditorKeyMap, ResetForgetsAPendingPrefix) {
  TEditorKeyMap map;
  map.Translate(Key(CtrlKeyCode('Q')));
  map.Reset();
  // With Ctrl-Q still pending, this key would count as its second key and not delete the line.
  EXPECT_EQ(Shown(map.Translate(Key(CtrlKeyCode('Y')))), Shown(Runs(cmDelLine)));
}

}  // namespace
