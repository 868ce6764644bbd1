#pragma once
#include <cstdint>

#include "ui/core/Geometry.h"
#include "ui/core/Keys.h"

namespace ui {

enum : uint16_t {
  evNothing = 0x0000,
  evMouseDown = 0x0001,
  evMouseUp = 0x0002,
  evMouseMove = 0x0004,
  evMouseAuto = 0x0008,
  evMouseWheel = 0x0020,
  evKeyDown = 0x0010,
  evCommand = 0x0100,
  evBroadcast = 0x0200,

  evMouse = 0x002F,
  evKeyboard = 0x0010,
  evMessage = 0xFF00,
};

enum : uint8_t {
  mbLeftButton = 0x01,
  mbRightButton = 0x02,
};

// Wheel directions, in TEvent::Mouse.Wheel.
enum : int8_t { mwUp = -1, mwNone = 0, mwDown = 1 };

struct TMouseEvent {
  TPoint Where;  // screen coordinates
  uint8_t Buttons = 0;
  bool DoubleClick = false;
  int8_t Wheel = mwNone;
};

struct TKeyDownEvent {
  uint16_t KeyCode = 0;
  uint16_t ControlKeyState = 0;
  // The character typed, as the terminal sent it, when it is not ASCII:
  // KeyCode then holds its PC byte, or kbOtherChar when the PC set has
  // none. Views that take UTF-8 text use this.
  char32_t Unicode = 0;
  unsigned char CharCode() const { return static_cast<unsigned char>(KeyCode & 0xFF); }
  unsigned char ScanCode() const { return static_cast<unsigned char>(KeyCode >> 8); }
};

// The key types a character into text: a printable PC byte or a character
// beyond ASCII; not Enter, Tab, Esc, Backspace or a key with Alt or Ctrl.
inline bool TypesCharacter(const TKeyDownEvent& key) {
  const unsigned char ch = key.CharCode();
  return (ch >= 0x20 && ch != 0x7F) || key.Unicode != 0 || key.KeyCode == kbOtherChar;
}

struct TMessageEvent {
  uint16_t Command = 0;
  void* InfoPtr = nullptr;
  long InfoLong = 0;
};

struct TEvent {
  uint16_t What = evNothing;
  TMouseEvent Mouse;
  TKeyDownEvent KeyDown;
  TMessageEvent Message;

  static TEvent Key(uint16_t code, uint16_t shift = 0) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = code;
    e.KeyDown.ControlKeyState = shift;
    return e;
  }
  static TEvent Command(uint16_t command, void* info = nullptr) {
    TEvent e;
    e.What = evCommand;
    e.Message.Command = command;
    e.Message.InfoPtr = info;
    return e;
  }
  static TEvent Broadcast(uint16_t command, void* info = nullptr) {
    TEvent e;
    e.What = evBroadcast;
    e.Message.Command = command;
    e.Message.InfoPtr = info;
    return e;
  }
  static TEvent MouseAt(uint16_t what, TPoint where, uint8_t buttons = mbLeftButton, bool dbl = false) {
    TEvent e;
    e.What = what;
    e.Mouse.Where = where;
    e.Mouse.Buttons = buttons;
    e.Mouse.DoubleClick = dbl;
    return e;
  }
};

}  // namespace ui
