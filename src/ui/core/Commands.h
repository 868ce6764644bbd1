/*
 * Numbers the commands and broadcasts that views exchange, and gives a bit set for switching
 * groups of them on and off. The set reaches only to 255, so the editor keys from 500 up can't be
 * stored in it. TGroup::ExecView keeps such a set across a modal run to put the enabled commands
 * back.
 */
#pragma once
#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace ui {

// The framework's command codes. 0..99 belong to the framework and its
// editor, 100..199 to the application, 500.. are the editor's own keys.
enum : uint16_t {
  // Zero can't end a modal view: TGroup::Execute loops for as long as EndState is 0.
  cmValid = 0,
  cmQuit = 1,
  cmError = 2,
  cmMenu = 3,
  cmClose = 4,
  cmZoom = 5,
  cmResize = 6,
  cmNext = 7,
  cmPrev = 8,
  cmHelp = 9,
  cmOK = 10,
  cmCancel = 11,
  cmYes = 12,
  cmNo = 13,
  cmDefault = 14,

  cmCut = 20,
  cmCopy = 21,
  cmPaste = 22,
  cmUndo = 23,
  cmClear = 24,
  cmTile = 25,
  cmCascade = 26,

  // Broadcasts.
  cmReceivedFocus = 50,
  // Also passed to TGroup::Valid, where it asks just the current child instead of the whole group.
  cmReleasedFocus = 51,
  cmCommandSetChanged = 52,
  cmScrollBarChanged = 53,
  cmScrollBarClicked = 54,
  cmSelectWindowNum = 55,
  cmListItemSelected = 56,
  cmRecordHistory = 60,

  // File editor and search.
  cmSave = 80,
  cmSaveAs = 81,
  cmFind = 82,
  cmReplace = 83,
  cmSearchAgain = 84,

  // Editor keys by number.
  cmCharLeft = 500,
  cmCharRight = 501,
  cmWordLeft = 502,
  cmWordRight = 503,
  cmLineStart = 504,
  cmLineEnd = 505,
  cmLineUp = 506,
  cmLineDown = 507,
  cmPageUp = 508,
  cmPageDown = 509,
  cmTextStart = 510,
  cmTextEnd = 511,
  cmNewLine = 512,
  cmBackSpace = 513,
  cmDelChar = 514,
  cmDelWord = 515,
  cmDelStart = 516,
  cmDelEnd = 517,
  cmDelLine = 518,
  cmInsMode = 519,
  cmStartSelect = 520,
  cmHideSelect = 521,
  cmIndentMode = 522,
  cmUpdateTitle = 523,
};

// A set of command codes 0..255. Codes above 255 are always enabled.
class TCommandSet {
 public:
  TCommandSet() = default;
  TCommandSet(std::initializer_list<uint16_t> codes) {
    for (auto c : codes) EnableCmd(c);
  }

  // False for 256 and up, so a caller that counts those as enabled must test the range first.
  bool Has(uint16_t cmd) const { return cmd < 256 ? bits_.test(cmd) : false; }
  // Codes from 256 up are dropped silently; bitset::set would throw out_of_range for them.
  void EnableCmd(uint16_t cmd) {
    if (cmd < 256) bits_.set(cmd);
  }
  void DisableCmd(uint16_t cmd) {
    if (cmd < 256) bits_.reset(cmd);
  }
  void EnableCmd(const TCommandSet& s) { bits_ |= s.bits_; }
  // Clears the bits that s has and leaves the rest: {20, 21, 22} less {21, 50} gives {20, 22}.
  void DisableCmd(const TCommandSet& s) { bits_ &= ~s.bits_; }
  bool IsEmpty() const { return bits_.none(); }

  TCommandSet& operator+=(uint16_t cmd) {
    EnableCmd(cmd);
    return *this;
  }
  TCommandSet& operator-=(uint16_t cmd) {
    DisableCmd(cmd);
    return *this;
  }
  TCommandSet& operator+=(const TCommandSet& s) {
    EnableCmd(s);
    return *this;
  }
  TCommandSet& operator-=(const TCommandSet& s) {
    DisableCmd(s);
    return *this;
  }
  friend bool operator==(const TCommandSet&, const TCommandSet&) = default;

 private:
  std::bitset<256> bits_;
};

}  // namespace ui
