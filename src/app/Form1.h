#pragma once
// The translator window: two language lists, the text to translate, the
// Translate button and the translated text.
#include "app/TntMemo.h"
#include "base/Strings.h"
#include "ui_Form1.h"

#include <QWidget>

namespace parlandor {

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // Builds the window from its stored layout, then runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate(QObject* Sender);
    void SrcLangChange(QObject* Sender);
    void TgtLangChange(QObject* Sender);
    void Button1Click(QObject* Sender);

protected:
    // Keeps SrcText and TgtText anchored to the right (and TgtText to the
    // bottom) edge of the client area.
    void resizeEvent(QResizeEvent* event) override;

private:
    WideString RawResult;
};

} // namespace parlandor
