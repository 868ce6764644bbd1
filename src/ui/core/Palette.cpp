/*
 * Turns colour indices into screen attributes in two steps. A window palette holds no colours: it
 * maps window entry i to entry base + i of the application palette, whose bytes are the
 * attributes. Normal text, entry 6, in a blue window becomes 7 + 6 = 13, and entry 13 of the
 * colour palette is yellow on blue, 0x1E. The tables and the order of the appends must therefore
 * follow the wp* and ap* enums exactly.
 */
#include "ui/core/Palette.h"

#include <array>
#include <string>

namespace ui {
namespace {

// Blue (base 7) yields 8 to 43, cyan (43) yields 44 to 79 and gray (79) yields 80 to 115. These
// all stay under 128, so the cast keeps the value whether char is signed or not.
std::string WindowBlock(uint8_t base) {
  std::string s;
  for (int i = 1; i <= WindowPaletteSize; ++i) s += static_cast<char>(base + i);
  return s;
}

// Colours of one window kind, in the order of the wp* entries.
struct TWindowColors {
  // Offset n holds entry n + 1. Too many initialisers fail to compile, but too few compile and
  // leave 0, black on black, so a new wp* entry needs a value in all three colour tables and in
  // the monochrome one.
  uint8_t c[WindowPaletteSize];
};

constexpr TWindowColors kBlue = {{
    Attr(clLightGray, clBlue),  Attr(clWhite, clBlue),       Attr(clLightGreen, clBlue),  // frame
    Attr(clBlue, clCyan),       Attr(clBlue, clCyan),                                     // scroll bar
    Attr(clYellow, clBlue),     Attr(clBlue, clLightGray),                                // text
    Attr(clLightGray, clBlue),  Attr(clWhite, clBlue),       Attr(clYellow, clBlue),      // label
    Attr(clBlack, clGreen),     Attr(clLightGreen, clGreen), Attr(clWhite, clGreen),      // button
    Attr(clDarkGray, clGreen),  Attr(clYellow, clGreen),     Attr(clBlack, clBlue),       //
    Attr(clLightGray, clBlue),  Attr(clWhite, clBlue),       Attr(clYellow, clBlue),      // cluster
    Attr(clWhite, clCyan),      Attr(clWhite, clGreen),      Attr(clLightGreen, clCyan),  // input
    Attr(clBlack, clGreen),     Attr(clGreen, clBlue),                                    // history
    Attr(clYellow, clBlue),     Attr(clBlue, clLightGray),   Attr(clWhite, clBlue),       // list
    Attr(clCyan, clBlue),       Attr(clDarkGray, clBlue),    Attr(clLightGray, clBlue),   //
    Attr(clBlack, clCyan),      Attr(clLightGray, clBlue),   Attr(clLightCyan, clBlue),
    Attr(clLightGreen, clBlue), Attr(clLightGray, clBlue),  // quoted, dimmed
    Attr(clWhite, clBlue),                                  // names
}};

// Input fields use the opposite background to kBlue: entry 20 is white on blue, 0x1F, here and
// white on cyan, 0x3F, there, so a field stands out from its window.
constexpr TWindowColors kCyan = {{
    Attr(clLightGray, clCyan),  Attr(clWhite, clCyan),     Attr(clLightGreen, clCyan),
    Attr(clCyan, clBlue),       Attr(clCyan, clBlue),      Attr(clBlack, clCyan),
    Attr(clWhite, clBlue),      Attr(clBlack, clCyan),     Attr(clWhite, clCyan),
    Attr(clYellow, clCyan),     Attr(clBlack, clGreen),    Attr(clLightGreen, clGreen),
    Attr(clWhite, clGreen),     Attr(clDarkGray, clGreen), Attr(clYellow, clGreen),
    Attr(clBlack, clCyan),      Attr(clBlack, clCyan),     Attr(clWhite, clCyan),
    Attr(clYellow, clCyan),     Attr(clWhite, clBlue),     Attr(clWhite, clGreen),
    Attr(clLightGreen, clBlue), Attr(clBlack, clGreen),    Attr(clGreen, clCyan),
    Attr(clBlack, clCyan),      Attr(clWhite, clBlue),     Attr(clYellow, clCyan),
    Attr(clBlue, clCyan),       Attr(clDarkGray, clCyan),  Attr(clBlack, clCyan),
    Attr(clWhite, clBlue),      Attr(clBlack, clCyan),     Attr(clBlue, clCyan),
    Attr(clMagenta, clCyan),    Attr(clDarkGray, clCyan),  Attr(clWhite, clCyan),
}};

// Passive and active frames are both 0x7F, so the frame's colour alone does not tell them apart.
constexpr TWindowColors kGray = {{
    Attr(clWhite, clLightGray),   Attr(clWhite, clLightGray),    Attr(clLightGreen, clLightGray),
    Attr(clCyan, clBlue),         Attr(clCyan, clBlue),          Attr(clBlack, clLightGray),
    Attr(clWhite, clBlue),        Attr(clBlack, clLightGray),    Attr(clWhite, clLightGray),
    Attr(clYellow, clLightGray),  Attr(clBlack, clGreen),        Attr(clLightCyan, clGreen),
    Attr(clWhite, clGreen),       Attr(clDarkGray, clGreen),     Attr(clYellow, clGreen),
    Attr(clBlack, clLightGray),   Attr(clBlack, clCyan),         Attr(clWhite, clCyan),
    Attr(clYellow, clCyan),       Attr(clWhite, clBlue),         Attr(clWhite, clGreen),
    Attr(clLightGreen, clBlue),   Attr(clBlack, clGreen),        Attr(clGreen, clLightGray),
    Attr(clBlack, clCyan),        Attr(clWhite, clGreen),        Attr(clYellow, clCyan),
    Attr(clBlue, clCyan),         Attr(clDarkGray, clCyan),      Attr(clBlack, clLightGray),
    Attr(clWhite, clBlue),        Attr(clBlack, clLightGray),    Attr(clBlue, clLightGray),
    Attr(clMagenta, clLightGray), Attr(clDarkGray, clLightGray), Attr(clRed, clLightGray),
}};

// Entries follow each other without gaps: 7 for background and menus, then three blocks of 36,
// which makes 115, the value of AppPaletteSize. An extra or missing byte shifts every later
// colour.
std::string BuildApp(bool mono) {
  std::string s;
  auto add = [&](uint8_t a) { s += static_cast<char>(a); };
  if (!mono) {
    add(Attr(clBlue, clLightGray));      // background
    add(Attr(clBlack, clLightGray));     // menu normal
    add(Attr(clDarkGray, clLightGray));  // menu disabled
    add(Attr(clRed, clLightGray));       // menu shortcut
    add(Attr(clBlack, clGreen));         // menu selected
    add(Attr(clDarkGray, clGreen));      // menu selected disabled
    add(Attr(clRed, clGreen));           // menu selected shortcut
    // The blocks must come in the order of the ap*WindowBase constants, or windows take each
    // other's colours.
    for (auto c : kBlue.c) add(c);
    for (auto c : kCyan.c) add(c);
    for (auto c : kGray.c) add(c);
  } else {
    // Monochrome: plain, bright and reverse only, so every state stays
    // readable without colour.
    const uint8_t plain = 0x07, bright = 0x0F, rev = 0x70, dim = 0x08;
    add(plain);
    add(rev);
    add(rev);
    add(0x7F);
    // Selection inverts the menu: normal items are reverse, 0x70, and the selected one is plain,
    // 0x07.
    add(plain);
    add(dim);
    add(bright);
    // One block is repeated, so the three window kinds look alike while each base still finds its
    // 36 entries.
    for (int w = 0; w < 3; ++w) {
      const uint8_t m[WindowPaletteSize] = {plain, bright, bright, plain, plain, plain, rev, plain, bright,
                                            bright, rev, rev, 0x7F, dim, 0x7F, plain, plain, bright, bright,
                                            rev, plain, bright, rev, plain, plain, rev, bright, plain, dim,
                                            plain, rev, plain,
                                            // Quoting and dimmed text stay plain: on a
                                            // monochrome screen they read as the text does.
                                            plain, bright, plain, bright};
      for (auto c : m) add(c);
    }
  }
  return s;
}

}  // namespace

// The result is a view into the static string, which outlives the call; a view of a local string
// would dangle.
TPalette BlueWindowPalette() {
  static const std::string p = WindowBlock(apBlueWindowBase);
  return p;
}
TPalette CyanWindowPalette() {
  static const std::string p = WindowBlock(apCyanWindowBase);
  return p;
}
TPalette GrayWindowPalette() {
  static const std::string p = WindowBlock(apGrayWindowBase);
  return p;
}
TPalette AppColorPalette() {
  static const std::string p = BuildApp(false);
  return p;
}
TPalette AppMonoPalette() {
  static const std::string p = BuildApp(true);
  return p;
}

}  // namespace ui
