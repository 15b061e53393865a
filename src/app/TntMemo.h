#pragma once
// A Unicode memo: a plain text box whose whole text is read and replaced as a
// wide string with CR LF line breaks, which wraps words, lets Tab move the
// focus on, and remembers the character set its font was given.
#include "app/Languages.h"
#include "base/Strings.h"

#include <QPlainTextEdit>

namespace parlandor {

class TTntMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int charset READ charset WRITE setCharset)

public:
    explicit TTntMemo(QWidget* parent = nullptr);

    // The whole text, lines separated by CR LF.
    WideString Text() const;
    // Replaces the whole text; CR LF, a lone CR and a lone LF each break a line.
    void SetText(const WideString& text);

    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset) { FCharset = charset; }

    // For the stored layout.
    int charset() const { return FCharset; }
    void setCharset(int charset) { FCharset = static_cast<TFontCharset>(charset); }

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
};

} // namespace parlandor
