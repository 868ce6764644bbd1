#include "ui/editor/EditorKeyMap.h"

#include "ui/core/Commands.h"
#include "ui/core/Keys.h"

namespace ui {
namespace {

struct TKeyRow {
  uint16_t Key;
  uint16_t Command;
};

// Keys of their own.
constexpr TKeyRow kKeys[] = {
    {kbLeft, cmCharLeft},    {kbRight, cmCharRight}, {kbCtrlLeft, cmWordLeft},  {kbCtrlRight, cmWordRight},
    {kbHome, cmLineStart},   {kbEnd, cmLineEnd},     {kbUp, cmLineUp},          {kbDown, cmLineDown},
    {kbPgUp, cmPageUp},      {kbPgDn, cmPageDown},   {kbCtrlPgUp, cmTextStart}, {kbCtrlHome, cmTextStart},
    {kbCtrlPgDn, cmTextEnd}, {kbCtrlEnd, cmTextEnd}, {kbIns, cmInsMode},        {kbDel, cmDelChar},
    {kbShiftIns, cmPaste},   {kbShiftDel, cmCut},    {kbCtrlIns, cmCopy},       {kbCtrlDel, cmClear},
    {kbCtrlBack, cmUndo},    {kbBack, cmBackSpace},  {kbEnter, cmNewLine},
};

// The WordStar control letters, by character code (^A is 1).
constexpr TKeyRow kControlLetters[] = {
    {1, cmWordLeft},      // ^A
    {3, cmPageDown},      // ^C
    {4, cmCharRight},     // ^D
    {5, cmLineUp},        // ^E
    {6, cmWordRight},     // ^F
    {7, cmDelChar},       // ^G
    {8, cmBackSpace},     // ^H
    {12, cmSearchAgain},  // ^L
    {13, cmNewLine},      // ^M
    {15, cmIndentMode},   // ^O
    {18, cmPageUp},       // ^R
    {19, cmCharLeft},     // ^S
    {20, cmDelWord},      // ^T
    {21, cmUndo},         // ^U
    {22, cmInsMode},      // ^V
    {24, cmLineDown},     // ^X
    {25, cmDelLine},      // ^Y
};
constexpr unsigned char kCtrlK = 11;
constexpr unsigned char kCtrlQ = 17;

// The second key of a prefix, by its letter in upper case.
constexpr TKeyRow kAfterCtrlK[] = {{'B', cmStartSelect}, {'H', cmHideSelect}};
constexpr TKeyRow kAfterCtrlQ[] = {
    {'A', cmReplace},  {'C', cmTextEnd},   {'D', cmLineEnd},   {'F', cmFind},
    {'H', cmDelStart}, {'R', cmTextStart}, {'S', cmLineStart}, {'Y', cmDelEnd},
};

template <size_t N>
uint16_t Find(const TKeyRow (&rows)[N], uint16_t key) {
  for (const TKeyRow& row : rows)
    if (row.Key == key) return row.Command;
  return 0;
}

// The letter of a prefix's second key, plain or with Ctrl; 0 for any
// other key.
char PrefixLetter(unsigned char ch) {
  if (ch >= 1 && ch <= 26) return static_cast<char>('A' + ch - 1);
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 32);
  if (ch >= 'A' && ch <= 'Z') return static_cast<char>(ch);
  return 0;
}

}  // namespace

TEditorKeyMap::TResult TEditorKeyMap::Translate(const TKeyDownEvent& key) {
  const TPrefix prefix = prefix_;
  prefix_ = pfNone;
  const unsigned char ch = key.CharCode();
  if (prefix != pfNone) {
    const char letter = PrefixLetter(ch);
    const uint16_t command = letter == 0         ? 0
                             : prefix == pfCtrlK ? Find(kAfterCtrlK, static_cast<uint16_t>(letter))
                                                 : Find(kAfterCtrlQ, static_cast<uint16_t>(letter));
    if (command == 0) return {TResult::Consumed, 0};
    return {TResult::Run, command};
  }
  if (uint16_t command = Find(kKeys, key.KeyCode)) return {TResult::Run, command};
  // A character without a key of its own is typed.
  if ((key.ScanCode() == 0 && ch >= ' ') || key.KeyCode == kbOtherChar) return {};
  if (ch == kCtrlK || ch == kCtrlQ) {
    prefix_ = ch == kCtrlK ? pfCtrlK : pfCtrlQ;
    return {TResult::Consumed, 0};
  }
  if (uint16_t command = Find(kControlLetters, ch)) return {TResult::Run, command};
  return {};
}

}  // namespace ui
