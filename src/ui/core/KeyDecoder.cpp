#include "ui/core/KeyDecoder.h"

#include <array>

#include "ui/core/Glyphs.h"

namespace ui {
namespace {

// Longest sequence worth keeping; anything longer is no key and is dropped
// as a whole when it ends.
constexpr size_t kMaxSequence = 48;
// Largest mouse coordinate believed (1-based, as terminals report them).
constexpr unsigned kMaxCoordinate = 10000;

struct TPcCodes {
  uint16_t plain, shift, ctrl, alt;
};

// PC codes of the special keys: plain, Shift, Ctrl, Alt. Where Shift has no
// code of its own the plain code is sent with kbShift set.
constexpr std::array<TPcCodes, 23> kPcCodes = {{
    {kbUp, kbUp, 0x8D00, 0x9800},
    {kbDown, kbDown, 0x9100, 0xA000},
    {kbLeft, kbLeft, kbCtrlLeft, 0x9B00},
    {kbRight, kbRight, kbCtrlRight, 0x9D00},
    {kbHome, kbHome, kbCtrlHome, 0x9700},
    {kbEnd, kbEnd, kbCtrlEnd, 0x9F00},
    {kbPgUp, kbPgUp, kbCtrlPgUp, 0x9900},
    {kbPgDn, kbPgDn, kbCtrlPgDn, 0xA100},
    {kbIns, kbShiftIns, kbCtrlIns, 0xA200},
    {kbDel, kbShiftDel, kbCtrlDel, 0xA300},
    {kbF1, 0x5400, 0x5E00, 0x6800},
    {kbF2, 0x5500, 0x5F00, 0x6900},
    {kbF3, 0x5600, 0x6000, kbAltF3},
    {kbF4, 0x5700, 0x6100, 0x6B00},
    {kbF5, 0x5800, 0x6200, 0x6C00},
    {kbF6, 0x5900, 0x6300, 0x6D00},
    {kbF7, 0x5A00, 0x6400, 0x6E00},
    {kbF8, 0x5B00, 0x6500, 0x6F00},
    {kbF9, kbShiftF9, kbCtrlF9, 0x7000},
    {kbF10, kbShiftF10, 0x6700, 0x7100},
    {0x8500, 0x8700, 0x8900, 0x8B00},
    {0x8600, 0x8800, 0x8A00, 0x8C00},
    {kbShiftTab, kbShiftTab, kbShiftTab, kbShiftTab},
}};

TSpecialKey FKey(int n) { return static_cast<TSpecialKey>(static_cast<int>(TSpecialKey::F1) + n - 1); }

// The number of a "CSI n ~" key (xterm, rxvt, the Linux console).
bool TildeKey(unsigned n, TSpecialKey& key) {
  switch (n) {
    case 1:
    case 7:
      key = TSpecialKey::Home;
      return true;
    case 2:
      key = TSpecialKey::Ins;
      return true;
    case 3:
      key = TSpecialKey::Del;
      return true;
    case 4:
    case 8:
      key = TSpecialKey::End;
      return true;
    case 5:
      key = TSpecialKey::PgUp;
      return true;
    case 6:
      key = TSpecialKey::PgDn;
      return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      key = FKey(static_cast<int>(n) - 10);
      return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      key = FKey(static_cast<int>(n) - 11);
      return true;
    case 23:
    case 24:
      key = FKey(static_cast<int>(n) - 12);
      return true;
    default:
      return false;
  }
}

// rxvt sends Shift-F3..Shift-F10 as keys 25..34 of their own.
bool RxvtShiftedF(unsigned n, TSpecialKey& key) {
  static constexpr unsigned kNums[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (kNums[i] == n) {
      key = FKey(i + 3);
      return true;
    }
  return false;
}

// Final letters shared by CSI and SS3 forms.
bool LetterKey(char c, TSpecialKey& key) {
  switch (c) {
    case 'A':
      key = TSpecialKey::Up;
      return true;
    case 'B':
      key = TSpecialKey::Down;
      return true;
    case 'C':
      key = TSpecialKey::Right;
      return true;
    case 'D':
      key = TSpecialKey::Left;
      return true;
    case 'H':
      key = TSpecialKey::Home;
      return true;
    case 'F':
      key = TSpecialKey::End;
      return true;
    case 'P':
      key = TSpecialKey::F1;
      return true;
    case 'Q':
      key = TSpecialKey::F2;
      return true;
    case 'R':
      key = TSpecialKey::F3;
      return true;
    case 'S':
      key = TSpecialKey::F4;
      return true;
    default:
      return false;
  }
}

// rxvt's lower-case arrows: Shift after CSI, Ctrl after SS3.
bool RxvtArrow(char c, TSpecialKey& key) {
  switch (c) {
    case 'a':
      key = TSpecialKey::Up;
      return true;
    case 'b':
      key = TSpecialKey::Down;
      return true;
    case 'c':
      key = TSpecialKey::Right;
      return true;
    case 'd':
      key = TSpecialKey::Left;
      return true;
    default:
      return false;
  }
}

// The modifier bits of an xterm modifier parameter (2 = Shift, 5 = Ctrl ...).
uint8_t ModifiersOf(unsigned param) {
  if (param < 2) return 0;
  return static_cast<uint8_t>((param - 1) & (kmShift | kmAlt | kmCtrl));
}

// Numeric parameters of a CSI body ("1;5" -> {1, 5}); a missing one is 0,
// sub-parameters after ':' are ignored, values saturate.
struct TParams {
  std::array<unsigned, 8> v{};
  int count = 0;
  unsigned At(int i, unsigned dflt) const { return i < count && v[i] != 0 ? v[i] : dflt; }
};

TParams ParseParams(std::string_view body) {
  TParams p;
  if (body.empty()) return p;
  p.count = 1;
  bool sub = false;
  for (char c : body) {
    if (c == ';') {
      if (p.count == static_cast<int>(p.v.size())) break;
      ++p.count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      unsigned& n = p.v[p.count - 1];
      n = n > 100000 ? n : n * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return p;
}

}  // namespace

TEvent KeyEventFor(TSpecialKey key, uint8_t modifiers) {
  const TPcCodes& c = kPcCodes[static_cast<size_t>(key)];
  uint16_t state = 0;
  if (modifiers & kmShift) state |= kbShift;
  if (modifiers & kmCtrl) state |= kbCtrlShift;
  if (modifiers & kmAlt) state |= kbAltShift;
  if (key == TSpecialKey::BackTab) state |= kbShift;
  uint16_t code = c.plain;
  if (modifiers & kmCtrl)
    code = c.ctrl;
  else if (modifiers & kmAlt)
    code = c.alt;
  else if (modifiers & kmShift)
    code = c.shift;
  return TEvent::Key(code, state);
}

void TKeyDecoder::Reset() {
  ToGround();
  buttons_ = 0;
}

void TKeyDecoder::ToGround() {
  state_ = TState::Ground;
  alt_ = false;
  overflow_ = false;
  seq_.clear();
  utf8Need_ = 0;
}

void TKeyDecoder::AddSequence(std::string_view seq, TSpecialKey key, uint8_t modifiers) {
  if (seq.size() < 3 || seq.size() > kMaxSequence || seq[0] != '\x1b') return;
  // Only a string that the grammar ends exactly where it ends is ever looked
  // up; try it on a decoder of its own before keeping it.
  const TEvent want = KeyEventFor(key, modifiers);
  TKeyDecoder probe;
  probe.taught_[std::string(seq)] = want;
  std::vector<TEvent> got;
  probe.Feed(seq, 0, got);
  if (probe.Waiting() || got.size() != 1 || got[0].What != evKeyDown ||
      got[0].KeyDown.KeyCode != want.KeyDown.KeyCode ||
      got[0].KeyDown.ControlKeyState != want.KeyDown.ControlKeyState)
    return;
  taught_[std::string(seq)] = want;
}

int TKeyDecoder::MsUntilExpiry(uint64_t nowMs) const {
  if (state_ == TState::Ground) return -1;
  if (nowMs >= lastMs_ + EscTimeoutMs) return 0;
  if (nowMs < lastMs_) return static_cast<int>(EscTimeoutMs);  // a clock that went back
  return static_cast<int>(lastMs_ + EscTimeoutMs - nowMs);
}

void TKeyDecoder::Expire(uint64_t nowMs, std::vector<TEvent>& out) {
  if (state_ == TState::Ground || nowMs < lastMs_ + EscTimeoutMs) return;
  if (state_ == TState::Esc)
    Emit(TEvent::Key(kbEsc), out);
  else if (state_ == TState::Ss3 && seq_ == "\x1bO")
    Emit(TEvent::Key(kbAltO, kbAltShift), out);  // Alt-O is ESC O with nothing after
  ToGround();
}

void TKeyDecoder::Feed(std::string_view bytes, uint64_t nowMs, std::vector<TEvent>& out) {
  if (bytes.empty()) return;
  Expire(nowMs, out);
  for (char c : bytes) Step(static_cast<unsigned char>(c), out);
  lastMs_ = nowMs;
}

void TKeyDecoder::Emit(TEvent e, std::vector<TEvent>& out) { out.push_back(e); }

void TKeyDecoder::Step(unsigned char b, std::vector<TEvent>& out) {
  switch (state_) {
    case TState::Ground:
      Ground(b, out);
      return;
    case TState::Esc:
      EscByte(b, out);
      return;
    case TState::Csi:
      CsiByte(b, out);
      return;
    case TState::Ss3:
      Ss3Byte(b, out);
      return;
    case TState::LinuxFn:
      if (b < 0x20 || b > 0x7E) {
        ToGround();
        Ground(b, out);
        return;
      }
      seq_ += static_cast<char>(b);
      // The Linux console's F1..F5.
      if (!Taught(out) && b >= 'A' && b <= 'E') Emit(KeyEventFor(FKey(b - 'A' + 1), alt_ ? kmAlt : 0), out);
      ToGround();
      return;
    case TState::X10:
      seq_ += static_cast<char>(b);
      if (b < 0x20) {  // no report byte is a control character
        ToGround();
        Ground(b, out);
        return;
      }
      if (seq_.size() == 6) {
        DispatchX10(out);
        ToGround();
      }
      return;
    case TState::Utf8:
      if ((b & 0xC0) != 0x80) {
        ToGround();
        Ground(b, out);
        return;
      }
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--utf8Need_ > 0) return;
      state_ = TState::Ground;
      // C1 controls are no typed characters, nor are the glyphs of the
      // PC's control bytes.
      if (cp_ >= cpMin_ && cp_ <= 0x10FFFF && (cp_ < 0xD800 || cp_ > 0xDFFF) && cp_ >= 0xA0) {
        const int pc = ByteOfGlyph(cp_);
        if (pc < 0 || (pc >= 0x20 && pc != 0x7F)) {
          TEvent key = TEvent::Key(pc < 0 ? static_cast<uint16_t>(kbOtherChar)
                                          : KeyCodeForChar(static_cast<unsigned char>(pc)));
          key.KeyDown.Unicode = cp_;
          Emit(key, out);
        }
      }
      return;
  }
}

void TKeyDecoder::Ground(unsigned char b, std::vector<TEvent>& out) {
  if (b == 0x1B) {
    state_ = TState::Esc;
    seq_ = "\x1b";
    return;
  }
  if (b >= 0x80) {
    if (b >= 0xC2 && b <= 0xDF) {
      utf8Need_ = 1, cp_ = b & 0x1F, cpMin_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      utf8Need_ = 2, cp_ = b & 0x0F, cpMin_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      utf8Need_ = 3, cp_ = b & 0x07, cpMin_ = 0x10000;
    } else {
      return;  // a stray continuation or a byte UTF-8 never uses
    }
    state_ = TState::Utf8;
    return;
  }
  switch (b) {
    case 0x00:
      return;  // Ctrl-Space has no PC key
    case 0x08:
      Emit(backspace_ == 0x7F ? TEvent::Key(kbCtrlBack, kbCtrlShift) : TEvent::Key(kbBack), out);
      return;
    case 0x7F:
      Emit(TEvent::Key(kbBack), out);
      return;
    case '\t':
      Emit(TEvent::Key(kbTab), out);
      return;
    case '\r':
    case '\n':
      Emit(TEvent::Key(kbEnter), out);
      return;
    case 0x1C:
      Emit(TEvent::Key(0x2B1C, kbCtrlShift), out);
      return;  // Ctrl-Backslash
    case 0x1D:
      Emit(TEvent::Key(0x1B1D, kbCtrlShift), out);
      return;  // Ctrl-]
    case 0x1E:
      Emit(TEvent::Key(0x071E, kbCtrlShift), out);
      return;  // Ctrl-^
    case 0x1F:
      Emit(TEvent::Key(0x0C1F, kbCtrlShift), out);
      return;  // Ctrl-_
    default:
      break;
  }
  if (b < 0x20)
    Emit(TEvent::Key(CtrlKeyCode(static_cast<char>('A' + b - 1)), kbCtrlShift), out);
  else
    Emit(TEvent::Key(KeyCodeForChar(b)), out);
}

void TKeyDecoder::EscByte(unsigned char b, std::vector<TEvent>& out) {
  if (b == '[') {
    state_ = TState::Csi;
    seq_ += '[';
    return;
  }
  if (b == 'O') {
    state_ = TState::Ss3;
    seq_ += 'O';
    return;
  }
  if (b == 0x1B) {
    // Esc Esc is one Esc, unless a sequence follows: then Alt was held.
    if (alt_) {
      Emit(TEvent::Key(kbEsc), out);
      alt_ = false;
    } else {
      alt_ = true;
    }
    return;
  }
  bool alt = !alt_;
  ToGround();
  if (!alt) {
    Emit(TEvent::Key(kbEsc), out);
    Ground(b, out);
    return;
  }
  uint16_t shift = kbAltShift;
  if (b >= 'A' && b <= 'Z') shift |= kbShift;
  if (uint16_t code = GetAltCode(static_cast<char>(b)); code != 0 && b < 0x80) {
    Emit(TEvent::Key(code, shift), out);
  } else if (b == ' ') {
    Emit(TEvent::Key(kbAltSpace, kbAltShift), out);
  } else if (b == 0x7F || b == 0x08) {
    Emit(TEvent::Key(0x0E00, kbAltShift), out);  // Alt-Backspace
  } else {
    // No Alt form: it was Esc typed quickly before the key.
    Emit(TEvent::Key(kbEsc), out);
    Ground(b, out);
  }
}

void TKeyDecoder::CsiByte(unsigned char b, std::vector<TEvent>& out) {
  if (seq_ == "\x1b[") {
    if (b == '[') {
      state_ = TState::LinuxFn;
      seq_ += '[';
      return;
    }
    if (b == 'M') {
      state_ = TState::X10;
      seq_ += 'M';
      return;
    }
  }
  if (b < 0x20 || b > 0x7E) {  // a control or 8-bit byte cuts the sequence off
    ToGround();
    Ground(b, out);
    return;
  }
  if (seq_.size() < kMaxSequence)
    seq_ += static_cast<char>(b);
  else
    overflow_ = true;
  // rxvt ends Shift-modified keys with '$', which is otherwise an
  // intermediate byte; terminals send no sequence continuing after it.
  if ((b >= 0x40 && b <= 0x7E) || b == '$') {
    if (!overflow_) DispatchCsi(out);
    ToGround();
  }
}

void TKeyDecoder::Ss3Byte(unsigned char b, std::vector<TEvent>& out) {
  if (b >= 0x40 && b <= 0x7E) {
    seq_ += static_cast<char>(b);
    if (!overflow_) DispatchSs3(out);
    ToGround();
  } else if (b >= 0x30 && b <= 0x3F) {
    if (seq_.size() < 8)
      seq_ += static_cast<char>(b);
    else
      overflow_ = true;
  } else {
    ToGround();
    Ground(b, out);
  }
}

bool TKeyDecoder::Taught(std::vector<TEvent>& out) {
  auto it = taught_.find(seq_);
  if (it == taught_.end()) return false;
  TEvent e = it->second;
  if (alt_) e.KeyDown.ControlKeyState |= kbAltShift;
  Emit(e, out);
  return true;
}

void TKeyDecoder::DispatchSs3(std::vector<TEvent>& out) {
  if (Taught(out)) return;
  char final = seq_.back();
  TParams p = ParseParams(std::string_view(seq_).substr(2, seq_.size() - 3));
  // Some terminals put the modifier straight after SS3 ("ESC O 5 A").
  uint8_t mods = ModifiersOf(p.count >= 2 ? p.At(1, 1) : p.At(0, 1));
  if (alt_) mods |= kmAlt;
  TSpecialKey key;
  if (LetterKey(final, key)) {
    Emit(KeyEventFor(key, mods), out);
  } else if (RxvtArrow(final, key)) {
    Emit(KeyEventFor(key, static_cast<uint8_t>(mods | kmCtrl)), out);
  } else if (final == 'M') {
    Emit(TEvent::Key(kbEnter), out);  // keypad Enter
  } else {
    // The keypad in application mode: SS3 j..y and X.
    static constexpr std::string_view kPad = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') Emit(TEvent::Key(KeyCodeForChar(kPad[final - 'j'])), out);
    if (final == 'X') Emit(TEvent::Key(KeyCodeForChar('=')), out);
  }
}

void TKeyDecoder::DispatchCsi(std::vector<TEvent>& out) {
  if (Taught(out)) return;
  std::string_view body = std::string_view(seq_).substr(2, seq_.size() - 3);
  char final = seq_.back();
  char prefix = 0;
  if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) {
    prefix = body[0];
    body.remove_prefix(1);
  }
  // Intermediate bytes belong to no key.
  for (char c : body)
    if (c < 0x30 || c > 0x3F) return;
  TParams p = ParseParams(body);

  if (prefix == '<') {
    if ((final == 'M' || final == 'm') && p.count == 3) Mouse(p.v[0], p.v[1], p.v[2], final == 'm', out);
    return;
  }
  if (prefix != 0) return;
  if (final == 'M' && p.count == 3) {  // rxvt-unicode's decimal mouse report
    unsigned b = p.v[0] - 32;
    if (p.v[0] >= 32) Mouse(b, p.v[1], p.v[2], (b & 3) == 3 && !(b & 96), out);
    return;
  }

  uint8_t alt = alt_ ? kmAlt : 0;
  TSpecialKey key;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      unsigned n = p.At(0, 0);
      if (final == '~' && n == 27 && p.count == 3) {  // xterm modifyOtherKeys
        DispatchCsiU(p.v[2], p.At(1, 1), out);
        return;
      }
      uint8_t mods = static_cast<uint8_t>(ModifiersOf(p.At(1, 1)) | alt);
      if (final == '^') mods |= kmCtrl;
      if (final == '$') mods |= kmShift;
      if (final == '@') mods |= kmCtrl | kmShift;
      if (TildeKey(n, key)) {
        Emit(KeyEventFor(key, mods), out);
      } else if (RxvtShiftedF(n, key)) {
        Emit(KeyEventFor(key, static_cast<uint8_t>(mods | kmShift)), out);
      }
      return;
    }
    case 'u':
      DispatchCsiU(p.At(0, 0), p.At(1, 1), out);
      return;
    case 'Z':
      Emit(KeyEventFor(TSpecialKey::BackTab, alt), out);
      return;
    default:
      break;
  }
  if (LetterKey(final, key)) {
    // "CSI A" or "CSI 1;5A"; the first parameter is 1 or absent.
    if (p.count <= 2 && p.At(0, 1) == 1)
      Emit(KeyEventFor(key, static_cast<uint8_t>(ModifiersOf(p.At(1, 1)) | alt)), out);
  } else if (RxvtArrow(final, key) && p.count == 0) {
    Emit(KeyEventFor(key, static_cast<uint8_t>(kmShift | alt)), out);
  }
}

// A key reported by its character code with modifiers (CSI code;mods u, or
// xterm's CSI 27;mods;code ~).
void TKeyDecoder::DispatchCsiU(unsigned code, unsigned param, std::vector<TEvent>& out) {
  uint8_t mods = ModifiersOf(param);
  if (alt_) mods |= kmAlt;
  uint16_t state = 0;
  if (mods & kmShift) state |= kbShift;
  if (mods & kmCtrl) state |= kbCtrlShift;
  if (mods & kmAlt) state |= kbAltShift;
  switch (code) {
    case 13:
      Emit(TEvent::Key((mods & kmCtrl) ? kbCtrlEnter : kbEnter, state), out);
      return;
    case 9:
      Emit(TEvent::Key((mods & kmShift) ? kbShiftTab : kbTab, state), out);
      return;
    case 27:
      Emit(TEvent::Key(kbEsc, state), out);
      return;
    case 8:
    case 127:
      Emit(TEvent::Key((mods & kmCtrl) ? kbCtrlBack : (mods & kmAlt) ? 0x0E00 : kbBack, state), out);
      return;
    case 32:
      Emit(TEvent::Key((mods & kmAlt) ? kbAltSpace : kbSpace, state), out);
      return;
    default:
      break;
  }
  if (code < 0x21 || code > 0x7E) return;
  char c = static_cast<char>(code);
  if (mods & kmCtrl) {
    if (uint16_t k = CtrlKeyCode(c)) Emit(TEvent::Key(k, state), out);
  } else if (mods & kmAlt) {
    if (uint16_t k = GetAltCode(c)) Emit(TEvent::Key(k, state), out);
  } else {
    Emit(TEvent::Key(KeyCodeForChar(static_cast<unsigned char>(c)), state), out);
  }
}

void TKeyDecoder::DispatchX10(std::vector<TEvent>& out) {
  // ESC [ M b x y, each byte offset by 32.
  auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(seq_[i])); };
  unsigned b = at(3) - 32;
  Mouse(b, at(4) - 32, at(5) - 32, (b & 3) == 3 && !(b & 96), out);
}

// One mouse report: b as xterm encodes it (low bits the button, 32 motion,
// 64 wheel), x and y 1-based. release is true for SGR's final 'm' and for
// the old encoding's "button 3".
void TKeyDecoder::Mouse(unsigned b, unsigned x, unsigned y, bool release, std::vector<TEvent>& out) {
  if (x < 1 || y < 1 || x > kMaxCoordinate || y > kMaxCoordinate || b > 255 || (b & 128)) return;
  TPoint where{static_cast<int>(x) - 1, static_cast<int>(y) - 1};
  unsigned button = b & 3;
  static constexpr uint8_t kMask[] = {mbLeftButton, 0x04, mbRightButton, 0};
  uint8_t mask = kMask[button];
  if (b & 64) {
    if (release || (b & 32) || button > 1) return;  // horizontal wheels have no PC meaning
    TEvent e = TEvent::MouseAt(evMouseWheel, where, buttons_);
    e.Mouse.Wheel = button == 0 ? mwUp : mwDown;
    Emit(e, out);
    return;
  }
  if (b & 32) {
    if (release) return;
    buttons_ |= mask;
    Emit(TEvent::MouseAt(evMouseMove, where, buttons_), out);
    return;
  }
  if (release) {
    // SGR says which button went up; the old encoding only that all did.
    buttons_ = (button == 3) ? 0 : static_cast<uint8_t>(buttons_ & ~mask);
    Emit(TEvent::MouseAt(evMouseUp, where, buttons_), out);
    return;
  }
  if (mask == 0) return;
  buttons_ |= mask;
  Emit(TEvent::MouseAt(evMouseDown, where, buttons_), out);
}

}  // namespace ui
