#pragma once
#include <cstdint>
#include <string_view>

namespace ui {

// A palette maps a view's colour index (1-based) to an index of its owner's
// palette; the application's palette finally gives the attribute. An empty
// palette passes indices through unchanged.
using TPalette = std::string_view;

// Entries of every window's and dialog's palette (all windows share this
// layout; blue, cyan and gray windows map it to their own block of the
// application palette). Views inside windows use these indices.
enum : uint8_t {
  wpFramePassive = 1,
  wpFrameActive = 2,
  wpFrameIcon = 3,
  wpScrollPage = 4,
  wpScrollArrows = 5,
  wpNormalText = 6,
  wpSelectedText = 7,
  wpLabelNormal = 8,
  wpLabelFocused = 9,
  wpLabelShortcut = 10,
  wpButtonNormal = 11,
  wpButtonDefault = 12,
  wpButtonFocused = 13,
  wpButtonDisabled = 14,
  wpButtonShortcut = 15,
  wpButtonShadow = 16,
  wpClusterNormal = 17,
  wpClusterFocused = 18,
  wpClusterShortcut = 19,
  wpInputNormal = 20,
  wpInputSelected = 21,
  wpInputArrows = 22,
  wpHistoryButton = 23,
  wpHistorySides = 24,
  wpListNormal = 25,
  wpListFocused = 26,
  wpListSelected = 27,
  wpListDivider = 28,
  wpClusterDisabled = 29,
  wpStaticText = 30,
  wpEditorHighlight = 31,
  wpReserved = 32,
  // Text by what it means, for views that know (an editor given line
  // colours): two alternating levels of quoting, a dimmed part, a name
  // apart from its value.
  wpQuoted1 = 33,
  wpQuoted2 = 34,
  wpDimmedText = 35,
  wpNameText = 36,
  WindowPaletteSize = 36,
};

// Entries of the application palette before the window blocks.
enum : uint8_t {
  apBackground = 1,
  apMenuNormal = 2,
  apMenuDisabled = 3,
  apMenuShortcut = 4,
  apMenuSelected = 5,
  apMenuSelectedDisabled = 6,
  apMenuSelectedShortcut = 7,
  apBlueWindowBase = 7,                                     // blue entry i is apBlueWindowBase + i
  apCyanWindowBase = apBlueWindowBase + WindowPaletteSize,  // cyan entry i
  apGrayWindowBase = apCyanWindowBase + WindowPaletteSize,  // gray entry i
  AppPaletteSize = apGrayWindowBase + WindowPaletteSize,
};

// Palettes of the three window kinds, each WindowPaletteSize long.
TPalette BlueWindowPalette();
TPalette CyanWindowPalette();
TPalette GrayWindowPalette();
// The application's palette: colour or monochrome attributes.
TPalette AppColorPalette();
TPalette AppMonoPalette();

// Helpers to build attributes.
constexpr uint8_t Attr(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>((bg << 4) | (fg & 0x0F)); }

enum : uint8_t {
  clBlack = 0,
  clBlue,
  clGreen,
  clCyan,
  clRed,
  clMagenta,
  clBrown,
  clLightGray,
  clDarkGray,
  clLightBlue,
  clLightGreen,
  clLightCyan,
  clLightRed,
  clLightMagenta,
  clYellow,
  clWhite
};

}  // namespace ui
