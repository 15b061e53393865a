#pragma once
// The two fonts of the window, sized in pixels so that the layout keeps its
// proportions whatever the screen's density.
#include <QFont>

namespace parlandor {

// Makes "MS Sans Serif" available: Debian's fonts-wine ships it outside the
// system font path. Without it the family is substituted by a metric-alike
// sans serif. Call once, after the QApplication exists.
void RegisterWindowFonts();

QFont FormFont();         // "MS Sans Serif", 13 pixels: labels, lists, button, SrcText
QFont TranslationFont();  // "Courier New", 13 pixels: TgtText

} // namespace parlandor
