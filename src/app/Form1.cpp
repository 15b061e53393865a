#include "app/Form1.h"

#include "app/FormLayout.h"
#include "app/Languages.h"
#include "app/WindowFonts.h"

#include <QResizeEvent>

namespace parlandor {

namespace {

const TLanguage* SelectedSource(const QComboBox& srcLang)
{
    const int row = srcLang.currentIndex();
    return row >= 0 && row < static_cast<int>(Languages.size()) ? &Languages[static_cast<std::size_t>(row)]
                                                                : nullptr;
}

// The row stored with the selected target, or -1 when nothing is selected.
int SelectedTargetRow(const QComboBox& tgtLang)
{
    return tgtLang.currentIndex() < 0 ? -1 : tgtLang.currentData().toInt();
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
    connect(SrcLang, &QComboBox::activated, this, [this] { SrcLangChange(SrcLang); });
    connect(TgtLang, &QComboBox::activated, this, [this] { TgtLangChange(TgtLang); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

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
    SrcLang->setCurrentIndex(0);
    SrcLangChange(nullptr);
}

void TForm1::SrcLangChange(QObject* /*Sender*/)
{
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
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    using namespace form_layout;
    QWidget::resizeEvent(event);
    const QSize client = event->size();
    const QRect src = SrcText->geometry();
    SrcText->setGeometry(src.left(), src.top(), client.width() - MemoRightMargin - src.left(), src.height());
    const QRect tgt = TgtText->geometry();
    TgtText->setGeometry(tgt.left(), tgt.top(), client.width() - MemoRightMargin - tgt.left(),
                         client.height() - TgtTextBottomMargin - tgt.top());
}

} // namespace parlandor
