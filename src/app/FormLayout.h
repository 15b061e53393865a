#pragma once
// How the two memos follow the client area when the window is resized
// (client size and minimum are in Form1.ui).
namespace parlandor::form_layout {

// SrcText and TgtText keep their left edge and top; their right edge stays
// this far from the client area's right edge, and TgtText's bottom edge this
// far from its bottom.
inline constexpr int MemoRightMargin = 9;
inline constexpr int TgtTextBottomMargin = 8;

// Pixel height of every font of the window, whatever the screen's density.
inline constexpr int FontPixelSize = 13;

} // namespace parlandor::form_layout
