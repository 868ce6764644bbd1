#pragma once
#include <cstdint>

// PC keyboard codes: scan code in the high byte, character in the low byte
// (0 for Alt, Ctrl and function-key combinations).
namespace ui {

enum : uint16_t {
  kbNoKey = 0x0000,
  kbEsc = 0x011B,
  kbBack = 0x0E08,
  kbCtrlBack = 0x0E7F,
  kbTab = 0x0F09,
  kbShiftTab = 0x0F00,
  kbEnter = 0x1C0D,
  kbCtrlEnter = 0x1C0A,
  kbSpace = 0x3920,

  kbHome = 0x4700,
  kbUp = 0x4800,
  kbPgUp = 0x4900,
  kbLeft = 0x4B00,
  kbRight = 0x4D00,
  kbEnd = 0x4F00,
  kbDown = 0x5000,
  kbPgDn = 0x5100,
  kbIns = 0x5200,
  kbDel = 0x5300,

  kbCtrlLeft = 0x7300,
  kbCtrlRight = 0x7400,
  kbCtrlEnd = 0x7500,
  kbCtrlPgDn = 0x7600,
  kbCtrlHome = 0x7700,
  kbCtrlPgUp = 0x8400,
  kbCtrlIns = 0x0400,
  kbShiftIns = 0x0500,
  kbCtrlDel = 0x0600,
  kbShiftDel = 0x0700,

  kbF1 = 0x3B00,
  kbF2 = 0x3C00,
  kbF3 = 0x3D00,
  kbF4 = 0x3E00,
  kbF5 = 0x3F00,
  kbF6 = 0x4000,
  kbF7 = 0x4100,
  kbF8 = 0x4200,
  kbF9 = 0x4300,
  kbF10 = 0x4400,
  kbShiftF8 = 0x5B00,
  kbShiftF9 = 0x5C00,
  kbShiftF10 = 0x5D00,
  kbCtrlF9 = 0x6600,
  kbAltF3 = 0x6A00,

  kbAltQ = 0x1000,
  kbAltW = 0x1100,
  kbAltE = 0x1200,
  kbAltR = 0x1300,
  kbAltT = 0x1400,
  kbAltY = 0x1500,
  kbAltU = 0x1600,
  kbAltI = 0x1700,
  kbAltO = 0x1800,
  kbAltP = 0x1900,
  kbAltA = 0x1E00,
  kbAltS = 0x1F00,
  kbAltD = 0x2000,
  kbAltF = 0x2100,
  kbAltG = 0x2200,
  kbAltH = 0x2300,
  kbAltJ = 0x2400,
  kbAltK = 0x2500,
  kbAltL = 0x2600,
  kbAltZ = 0x2C00,
  kbAltX = 0x2D00,
  kbAltC = 0x2E00,
  kbAltV = 0x2F00,
  kbAltB = 0x3000,
  kbAltN = 0x3100,
  kbAltM = 0x3200,
  kbAlt1 = 0x7800,
  kbAlt2 = 0x7900,
  kbAlt3 = 0x7A00,
  kbAlt4 = 0x7B00,
  kbAlt5 = 0x7C00,
  kbAlt6 = 0x7D00,
  kbAlt7 = 0x7E00,
  kbAlt8 = 0x7F00,
  kbAlt9 = 0x8000,
  kbAlt0 = 0x8100,
  kbAltSpace = 0x0200,
  // A typed character that the PC set lacks (TKeyDownEvent::Unicode says
  // which); no PC key has this code.
  kbOtherChar = 0xFF00,
};

// Shift-state bits carried with each key event.
enum : uint16_t {
  kbRightShift = 0x0001,
  kbLeftShift = 0x0002,
  kbShift = kbLeftShift | kbRightShift,
  kbCtrlShift = 0x0004,
  kbAltShift = 0x0008,
};

// The Alt code for a letter or digit ('a' -> kbAltA), 0 when it has none.
uint16_t GetAltCode(char c);
// The letter or digit of an Alt code (kbAltA -> 'A'), 0 when it is none.
char GetAltChar(uint16_t keyCode);
// The key code a plain character key produces on a US PC keyboard
// ('a' -> 0x1E61); characters without a key get scan code 0.
uint16_t KeyCodeForChar(unsigned char c);
// The key code of Ctrl plus a letter ('A' -> 0x1E01).
uint16_t CtrlKeyCode(char letter);

}  // namespace ui
