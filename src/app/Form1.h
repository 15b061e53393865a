#pragma once
// The translator window: two language lists, the text to translate, the
// Translate button and the translated text.
#include "app/TntMemo.h"
#include "base/Component.h"
#include "base/Stream.h"
#include "base/Strings.h"
#include "ui_Form1.h"

#include <QWidget>

#include <string>

namespace parlandor {

namespace soap {
class THTTPRIO;
}
class TFileTermLogger;

// The window owns its two non-visual components, the SOAP client HttpRio1
// and the traffic logger Logger1, and frees them with itself.
class TForm1 : public QWidget, public Ui::TForm1, public TComponent {
    Q_OBJECT

public:
    // Builds the window and its components from their stored settings, then
    // runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    soap::THTTPRIO* HttpRio1 = nullptr;
    TFileTermLogger* Logger1 = nullptr;

    void FormCreate(QObject* Sender);
    void SrcLangChange(QObject* Sender);
    void TgtLangChange(QObject* Sender);
    // Translates SrcText into TgtText; a failed call shows the text cut from
    // its response (or nothing) and goes to the traffic log, never to the user.
    void Button1Click(QObject* Sender);
    // Logs the request on channel 1.
    void HttpRio1BeforeExecute(const std::string& MethodName, WideString& SOAPRequest);
    // Keeps the text of the response's return element for a failed call, and
    // logs the response on channel 2.
    void HttpRio1AfterExecute(const std::string& MethodName, TStream& SOAPResponse);

protected:
    // Keeps SrcText and TgtText anchored to the right (and TgtText to the
    // bottom) edge of the client area.
    void resizeEvent(QResizeEvent* event) override;

private:
    WideString RawResult;
};

} // namespace parlandor
