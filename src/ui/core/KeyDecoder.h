#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/Event.h"

namespace ui {

// The keys a terminal sends as escape sequences, for teaching the decoder a
// terminal's own strings.
enum class TSpecialKey : uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  BackTab,
};

// Modifier bits as xterm counts them (its parameter minus one).
enum : uint8_t { kmShift = 1, kmAlt = 2, kmCtrl = 4 };

// The PC key event of a special key with modifiers: Ctrl-Home is kbCtrlHome,
// Shift-F9 kbShiftF9, Shift-Up kbUp with kbShift set, and so on.
TEvent KeyEventFor(TSpecialKey key, uint8_t modifiers);

// Turns the bytes a terminal sends into key and mouse events. Pure: bytes
// and the time they arrived go in, events come out; it never reads or
// writes anything. An Esc byte is a key of its own only when nothing has
// followed it for EscTimeoutMs; until then it may start a sequence.
// Sequences it does not know, cut-off or malformed ones are swallowed, never
// passed on as typed text.
class TKeyDecoder {
 public:
  static constexpr uint64_t EscTimeoutMs = 50;

  // Decodes bytes that arrived at nowMs, appending the events to out.
  void Feed(std::string_view bytes, uint64_t nowMs, std::vector<TEvent>& out);
  // Settles what is still waiting (a lone Esc, a cut-off sequence) once
  // nothing has followed it for the timeout.
  void Expire(uint64_t nowMs, std::vector<TEvent>& out);
  // Milliseconds until Expire has something to settle; -1 when nothing waits.
  int MsUntilExpiry(uint64_t nowMs) const;
  bool Waiting() const { return state_ != TState::Ground; }
  void Reset();

  // A terminal's own string for a key (from terminfo). It wins over the
  // built-in reading of the same bytes. Strings that are not escape
  // sequences of the usual shape are ignored.
  void AddSequence(std::string_view seq, TSpecialKey key, uint8_t modifiers = 0);
  // The byte the terminal's Backspace key sends. When it is 0x7F, 0x08 is
  // what such terminals send for Ctrl-Backspace.
  void SetBackspaceByte(unsigned char b) { backspace_ = b; }

 private:
  enum class TState : uint8_t { Ground, Esc, Csi, Ss3, LinuxFn, X10, Utf8 };

  void Step(unsigned char b, std::vector<TEvent>& out);
  void Ground(unsigned char b, std::vector<TEvent>& out);
  void EscByte(unsigned char b, std::vector<TEvent>& out);
  void CsiByte(unsigned char b, std::vector<TEvent>& out);
  void Ss3Byte(unsigned char b, std::vector<TEvent>& out);
  void DispatchCsi(std::vector<TEvent>& out);
  void DispatchSs3(std::vector<TEvent>& out);
  void DispatchX10(std::vector<TEvent>& out);
  void DispatchCsiU(unsigned code, unsigned mods, std::vector<TEvent>& out);
  void Mouse(unsigned b, unsigned x, unsigned y, bool release, std::vector<TEvent>& out);
  bool Taught(std::vector<TEvent>& out);
  void Emit(TEvent e, std::vector<TEvent>& out);
  void ToGround();

  TState state_ = TState::Ground;
  bool alt_ = false;       // an Esc came before the sequence (Alt held)
  bool overflow_ = false;  // the sequence grew past what any key needs
  std::string seq_;        // bytes of the sequence so far, from its Esc
  char32_t cp_ = 0;        // UTF-8 character being assembled
  char32_t cpMin_ = 0;
  int utf8Need_ = 0;
  uint8_t buttons_ = 0;  // mouse buttons held, as the reports said
  unsigned char backspace_ = 0x7F;
  uint64_t lastMs_ = 0;
  std::map<std::string, TEvent, std::less<>> taught_;
};

}  // namespace ui
