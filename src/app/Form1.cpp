/*
 * Runs the translator window, wiring the language lists and the Translate button to guarded
 * handlers and configuring the SOAP client and traffic logger. Choosing a source rebuilds the
 * target list, which in turn enables the button and sets the memos' charsets. A translation goes
 * through the SOAP client, whose hooks log the request and response and keep the response's return
 * text in RawResult; that text is shown instead when the call throws.
 */
#include "app/Form1.h"

#include "app/Application.h"
#include "app/CredentialsDialog.h"
#include "app/FormLayout.h"
#include "app/Languages.h"
#include "app/ResponseText.h"
#include "app/ServiceLocation.h"
#include "app/TrafficLog.h"
#include "app/WindowFonts.h"
#include "app/service/BabelFishService.h"
#include "logging/Connection.h"
#include "logging/LogTerm.h"
#include "soap/HTTPRIO.h"

#include <QResizeEvent>

namespace parlandor {

namespace {

// The combo's row indexes Languages directly because FormCreate adds every language in table
// order; row -1 or an out-of-range row gives nullptr.
const TLanguage* SelectedSource(const QComboBox& srcLang)
{
    const int row = srcLang.currentIndex();
    return row >= 0 && row < static_cast<int>(Languages.size()) ? &Languages[static_cast<std::size_t>(row)]
                                                                : nullptr;
}

// The row stored with the selected target, or -1 when nothing is selected.
int SelectedTargetRow(const QComboBox& tgtLang)
{
    // Target rows carry their Languages index as item data, because the target list is filtered
    // and its rows don't line up with the table.
    return tgtLang.currentIndex() < 0 ? -1 : tgtLang.currentData().toInt();
}

void LoadStoredSettings(soap::THTTPRIO& rio)
{
    rio.BeginLoading();
    rio.SetWSDLLocation(ServiceWSDLLocation());
    soap::THTTPReqResp& transport = rio.HTTPWebNode();
    transport.Agent = "Borland SOAP 1.2";
    transport.UseUTF8InHeader = false;
    transport.InvokeOptions = {soap::soAutoCheckAccessPointViaUDDI};
    rio.Converter().Options = soap::soSendMultiRefObj | soap::soTryAllSchema | soap::soRootRefNodesToBody |
                              soap::soUTF8InHeader | soap::soCacheMimeResponse | soap::soUTF8EncodeXML;
    rio.EndLoading();
}

void LoadStoredSettings(TFileTermLogger& logger)
{
    logger.BeginLoading();
    logger.SetActive(false);
    logger.SetAutoOpen(true);
    logger.SetLogFlags({lfInsertChannel, lfDivideNames, lfDivideChannels, lfAutoCR});
    logger.SetMaxLineLength(0);
    // The logger stays inactive and points at NUL until FormCreate sets the file named on the
    // command line.
    logger.SetLogFile("NUL");
    logger.SetTermChar(false);
    logger.EndLoading();
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setupUi(this);

    // Sizes are in pixels as stored; the .ui format only knows point sizes.
    setFont(FormFont());
    SrcText->setFont(FormFont());
    TgtText->setFont(TranslationFont());
    for (QLabel* label : {Label1, Label2, Label3, Label4}) {
        label->adjustSize();
    }

    // activated fires only for the user's choice; code that sets a selection
    // runs the handler itself.
    connect(SrcLang, &QComboBox::activated, this, Guarded([this] { SrcLangChange(SrcLang); }));
    connect(TgtLang, &QComboBox::activated, this, Guarded([this] { TgtLangChange(TgtLang); }));
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(Button1); }));

    HttpRio1 = &CreateOwned<soap::THTTPRIO>();
    HttpRio1->SetName("HttpRio1");
    LoadStoredSettings(*HttpRio1);
    HttpRio1->OnBeforeExecute = [this](const std::string& MethodName, WideString& SOAPRequest) {
        HttpRio1BeforeExecute(MethodName, SOAPRequest);
    };
    HttpRio1->OnAfterExecute = [this](const std::string& MethodName, TStream& SOAPResponse) {
        HttpRio1AfterExecute(MethodName, SOAPResponse);
    };
    // The password goes to the transport for this exchange and is kept nowhere else.
    HttpRio1->HTTPWebNode().OnCredentials = [this](int status) -> std::optional<soap::TCredentials> {
        // The dialog is parented to the window so it sits modally over it; a cancel returns
        // nullopt to the transport.
        std::optional<TUserCredentials> answer = TCredentialsDialog::Ask(status, this);
        if (!answer) {
            return std::nullopt;
        }
        return soap::TCredentials{std::move(answer->UserName), std::move(answer->Password)};
    };

    Logger1 = &CreateOwned<TFileTermLogger>();
    Logger1->SetName("Logger1");
    LoadStoredSettings(*Logger1);

    FormCreate(this);
    SrcLang->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(QObject* /*Sender*/)
{
    SrcLang->clear();
    for (const TLanguage& language : Languages) {
        SrcLang->addItem(QString::fromLatin1(language.Name));
    }
    // Selects the first table row and builds its target list through a direct call, since setting
    // the index emits no activated signal.
    SrcLang->setCurrentIndex(0);
    SrcLangChange(nullptr);
    Logger1->SetLogFile(traffic_log::LogFileFromCommandLine());
}

void TForm1::SrcLangChange(QObject* /*Sender*/)
{
    // The old target stays selected if the new source offers it; otherwise the first row is used.
    // Example: German is selected and the source changes from English to French. French's list is
    // English, Spanish, German, Italian, Portuguese, Dutch, so German stays selected at index 2.
    int newTarget = 0;
    const int oldTarget = SelectedTargetRow(*TgtLang);
    TgtLang->clear();
    const TLanguage* source = SelectedSource(*SrcLang);
    if (source) {
        for (std::size_t row = 0; row < Languages.size(); ++row) {
            if (IsTargetOf(*source, Languages[row])) {
                TgtLang->addItem(QString::fromLatin1(Languages[row].Name), static_cast<int>(row));
                if (static_cast<int>(row) == oldTarget) {
                    newTarget = TgtLang->count() - 1;
                }
            }
        }
        SrcText->SetCharset(source->Charset);
    }
    // With no source or no offered target the list is disabled, and TgtLangChange then disables
    // Button1 because no row is selected.
    TgtLang->setEnabled(source && TgtLang->count() > 0);
    if (TgtLang->count() > 0) {
        TgtLang->setCurrentIndex(newTarget);
    }
    TgtLangChange(nullptr);
}

void TForm1::TgtLangChange(QObject* /*Sender*/)
{
    const int target = SelectedTargetRow(*TgtLang);
    Button1->setEnabled(target >= 0);
    if (target >= 0) {
        TgtText->SetCharset(Languages[static_cast<std::size_t>(target)].Charset);
    }
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
    const std::shared_ptr<BabelFishPortType> service = HttpRio1->As<BabelFishPortType>();
    const TLanguage* source = SelectedSource(*SrcLang);
    const int target = SelectedTargetRow(*TgtLang);
    if (!source || target < 0) {
        return;  // Button1 is disabled then
    }
    // The two codes are joined by an underscore, for example English to French gives "en_fr".
    const AnsiString mode =
        std::string(source->Code) + "_" + std::string(Languages[static_cast<std::size_t>(target)].Code);

    WideString answer;
    try {
        // Clearing this first means a failure shows only text cut from this call's response; if
        // that response had no return element, the target memo is emptied.
        RawResult.clear();
        const WideString text = SrcText->Text();
        answer = service->BabelFish(AnsiToWide(mode), text);
    } catch (const Exception& failure) {
        // Only the platform's Exception is caught here; any other exception leaves through Guarded
        // and is shown in a message box.
        answer = RawResult;
        Logger1->Log("", traffic_log::FailureChannel, traffic_log::FailureText(failure));
    }
    TgtText->SetText(CleanAnswer(answer));
}

void TForm1::HttpRio1BeforeExecute(const std::string& /*MethodName*/, WideString& SOAPRequest)
{
    Logger1->Log("", traffic_log::RequestChannel, WideToAnsi(SOAPRequest));
}

void TForm1::HttpRio1AfterExecute(const std::string& /*MethodName*/, TStream& SOAPResponse)
{
    SOAPResponse.SetPosition(0);
    const AnsiString response = StreamToString(SOAPResponse);
    // RawResult changes only when the response has a return element, so a response without one
    // leaves it as Button1Click cleared it.
    if (std::optional<WideString> cut = CutReturnText(response)) {
        RawResult = std::move(*cut);
    }
    Logger1->Log("", traffic_log::ResponseChannel, traffic_log::UniformLineBreaks(response));
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    using namespace form_layout;
    QWidget::resizeEvent(event);
    const QSize client = event->size();
    const QRect src = SrcText->geometry();
    // The width keeps MemoRightMargin between each memo's right edge and the client edge. Example:
    // a 600-pixel client and a memo at left 8 gives a width of 600 - 9 - 8 = 583.
    SrcText->setGeometry(src.left(), src.top(), client.width() - MemoRightMargin - src.left(), src.height());
    const QRect tgt = TgtText->geometry();
    TgtText->setGeometry(tgt.left(), tgt.top(), client.width() - MemoRightMargin - tgt.left(),
                         client.height() - TgtTextBottomMargin - tgt.top());
}

} // namespace parlandor
