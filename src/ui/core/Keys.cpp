/*
 * Translates between characters and PC key codes through one table of US keyboard scan codes. A
 * character is looked up in either shift state to get its scan code, which becomes the high byte;
 * the low byte holds the character, a control code, or 0 for Alt. Alt with a digit does not follow
 * the table, so those codes are worked out from their own range.
 */
#include "ui/core/Keys.h"

#include <cctype>
#include <cstring>

namespace ui {
namespace {

// Scan codes of the main block of a US keyboard, by unshifted character.
struct TScan {
  char plain;
  char shifted;
  uint8_t scan;
};
constexpr TScan kScans[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};

uint8_t ScanOf(char c) {
  for (const auto& s : kScans)
    if (s.plain == c || s.shifted == c) return s.scan;
  // 0 is no scan code in the table, so it can stand for a character without a key.
  return 0;
}

}  // namespace

uint16_t GetAltCode(char c) {
  // '3' gives 0x7800 + (2 << 8) = 0x7A00, which is kbAlt3.
  if (c >= '1' && c <= '9') return static_cast<uint16_t>(kbAlt1 + ((c - '1') << 8));
  if (c == '0') return kbAlt0;
  if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
  return static_cast<uint16_t>(ScanOf(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))) << 8);
}

char GetAltChar(uint16_t keyCode) {
  if ((keyCode & 0xFF) != 0) return 0;
  if (keyCode >= kbAlt1 && keyCode <= kbAlt9) return static_cast<char>('1' + ((keyCode - kbAlt1) >> 8));
  if (keyCode == kbAlt0) return '0';
  uint8_t scan = keyCode >> 8;
  // Only letters may match here: 0x0200 is kbAltSpace, yet its high byte is the scan code of '1'.
  for (const auto& s : kScans)
    if (s.scan == scan && std::isalpha(static_cast<unsigned char>(s.plain)))
      return static_cast<char>(std::toupper(static_cast<unsigned char>(s.plain)));
  return 0;
}

uint16_t KeyCodeForChar(unsigned char c) {
  switch (c) {
    case 0x1B:
      return kbEsc;
    case '\r':
      return kbEnter;
    case '\t':
      return kbTab;
    case 0x08:
      return kbBack;
    default:
      break;
  }
  // Both shift states share a scan code, so 'a' gives 0x1E61 and 'A' gives 0x1E41.
  return static_cast<uint16_t>((ScanOf(static_cast<char>(c)) << 8) | c);
}

uint16_t CtrlKeyCode(char letter) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (up < 'A' || up > 'Z') return 0;
  return static_cast<uint16_t>(
      (ScanOf(static_cast<char>(std::tolower(static_cast<unsigned char>(up)))) << 8) | (up - 'A' + 1));
}

}  // namespace ui
