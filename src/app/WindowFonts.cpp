/*
 * Makes the window's sans-serif family available and builds fonts with a fixed pixel size, so text
 * size does not follow screen density.
 */
#include "app/WindowFonts.h"

#include "app/FormLayout.h"

#include <QFontDatabase>
#include <QStringList>

namespace parlandor {

namespace {

constexpr const char* FormFamily = "MS Sans Serif";
constexpr const char* TranslationFamily = "Courier New";
constexpr const char* WineSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

QFont PixelFont(const char* family)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(form_layout::FontPixelSize);
    return font;
}

} // namespace

void RegisterWindowFonts()
{
    // When the family is already installed, the font file is not loaded.
    if (QFontDatabase::families().contains(QString::fromLatin1(FormFamily))) {
        return;
    }
    // addApplicationFont returns -1 when the file can't be loaded; the family name is then mapped
    // to the two fallback families, tried in order.
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(WineSansSerif)) < 0) {
        QFont::insertSubstitutions(QString::fromLatin1(FormFamily),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    }
}

QFont FormFont() { return PixelFont(FormFamily); }

QFont TranslationFont() { return PixelFont(TranslationFamily); }

} // namespace parlandor
