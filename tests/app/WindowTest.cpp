// The translator window as a user meets it: its layout and captions, the
// language lists, the keyboard and resizing.
#include "FormDriver.h"

#include "RawHttpServer.h"
#include "app/Languages.h"
#include "logging/LogTerm.h"
#include "soap/HTTPRIO.h"

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace parlandor {
namespace {

using gui_test::ChooseItem;
using gui_test::Items;
using gui_test::ShowActive;

// The targets each source offers, in table order; a language is never its own target.
const QStringList EnglishTargets{"French", "Spanish", "German", "Italian", "Portuguese", "Dutch"};
const QStringList FrenchTargets{"English", "Spanish", "German", "Italian", "Portuguese", "Dutch"};
const QStringList MinorTargets{"English", "French"};

// Points the window at a port that refuses connections: Translate goes nowhere.
class RefusingService {
public:
    // The variable is set before the fixture's form is built, which is how the form picks up this
    // host.
    RefusingService() { setenv("PARLANDOR_WSDL_HOST", Host().c_str(), 1); }
    ~RefusingService() { unsetenv("PARLANDOR_WSDL_HOST"); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(FPort.Port()); }

private:
    test::TRefusingPort FPort;
};

class WindowTest : public ::testing::Test {
protected:
    // Shown and active so that focus, Tab and Alt keys reach the controls.
    void SetUp() override { ASSERT_TRUE(ShowActive(form)); }

    // Declared before form, so the host is set before the window is built and cleared only after
    // it is destroyed.
    RefusingService service;
    void Choose(QComboBox* list, const QString& name) { ASSERT_TRUE(ChooseItem(*list, name)) << name.toStdString(); }

    TForm1 form;
};

TEST_F(WindowTest, StartsWithEnglishToFrenchAndEverythingEnabled)
{
    // The initial state: English to French, both lists and the button enabled, both memos empty.
    EXPECT_EQ(form.windowTitle(), "Parlandor");
    EXPECT_EQ(Items(*form.SrcLang),
              (QStringList{"English", "French", "Spanish", "German", "Italian", "Portuguese", "Dutch"}));
    EXPECT_EQ(form.SrcLang->currentText(), "English");
    EXPECT_EQ(Items(*form.TgtLang), EnglishTargets);
    EXPECT_EQ(form.TgtLang->currentText(), "French");
    EXPECT_TRUE(form.TgtLang->isEnabled());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(form.SrcText->Text(), u"");
    EXPECT_EQ(form.TgtText->Text(), u"");
    // The stored character sets (default, east European) give way to the table's.
    EXPECT_EQ(form.SrcText->Charset(), ANSI_CHARSET);
    EXPECT_EQ(form.TgtText->Charset(), ANSI_CHARSET);
    // The focus starts in the source list.
    EXPECT_EQ(QApplication::focusWidget(), form.SrcLang);
    // The traffic log is closed and goes nowhere without an L: switch.
    EXPECT_FALSE(form.Logger1->Active());
    EXPECT_EQ(form.Logger1->LogFile(), "NUL");
    // The location is built from the refusing host the fixture set, so Translate has nowhere to
    // go.
    EXPECT_EQ(form.HttpRio1->WSDLLocation(), "http://" + service.Host() + "/sd/2001/BabelFishService.wsdl");
}

// The "&" in each caption marks its Alt letter, and the buddy is the control that letter moves to.
TEST_F(WindowTest, CaptionsAndTheirControls)
{
    struct Case {
        QLabel* label;
        const char* caption;
        QWidget* buddy;
    };
    for (const Case& c : std::vector<Case>{{form.Label1, "Te&xt to translate (up to 5kB)", form.SrcText},
                                           {form.Label2, "Target &language", form.TgtLang},
                                           {form.Label3, "T&ranslated text", form.TgtText},
                                           {form.Label4, "&Source language", form.SrcLang}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.label->text(), c.caption);
        EXPECT_EQ(c.label->buddy(), c.buddy);
        // Labels size themselves to their captions.
        EXPECT_GE(c.label->width(), c.label->sizeHint().width());
    }
    EXPECT_EQ(form.Button1->text(), "&Translate");
}

// Exact stored pixels. MemosFollowTheRightAndBottomEdges checks these same values after resizing.
TEST_F(WindowTest, StoredLayoutInPixels)
{
    EXPECT_EQ(form.size(), QSize(635, 426));
    EXPECT_EQ(form.minimumSize(), QSize(317, 333));
    struct Case {
        QWidget* control;
        QRect geometry;
    };
    for (const Case& c : std::vector<Case>{{form.TgtLang, {8, 248, 169, 24}},
                                           {form.TgtText, {8, 296, 618, 122}},
                                           {form.Button1, {200, 248, 105, 25}},
                                           {form.SrcLang, {8, 24, 169, 24}},
                                           {form.SrcText, {8, 72, 618, 153}}}) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->geometry(), c.geometry);
    }
    for (const auto& [label, place] : std::vector<std::pair<QLabel*, QPoint>>{
             {form.Label1, {8, 56}}, {form.Label2, {8, 232}}, {form.Label3, {8, 280}}, {form.Label4, {8, 8}}}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->pos(), place);
    }
}

// Checks both the requested size and the size the font actually resolves to, through QFontInfo.
TEST_F(WindowTest, FontsAreThirteenPixelsHigh)
{
    struct Case {
        QWidget* control;
        const char* family;
    };
    for (const Case& c : std::vector<Case>{{&form, "MS Sans Serif"},
                                           {form.Label1, "MS Sans Serif"},
                                           {form.SrcLang, "MS Sans Serif"},
                                           {form.Button1, "MS Sans Serif"},
                                           {form.SrcText, "MS Sans Serif"},
                                           {form.TgtText, "Courier New"}}) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->font().family(), c.family);
        EXPECT_EQ(c.control->font().pixelSize(), 13);
        EXPECT_EQ(QFontInfo(c.control->font()).pixelSize(), 13);
    }
}

TEST_F(WindowTest, ListsShowTwentyItemsAndTakeNoTyping)
{
    for (QComboBox* list : {form.SrcLang, form.TgtLang}) {
        EXPECT_FALSE(list->isEditable());
        EXPECT_EQ(list->maxVisibleItems(), 20);
    }
}

// Each target's item data is its row in the source list's order. For French, rows 0 and 2 to 6 are
// offered, and row 1, French itself, is missing.
TEST_F(WindowTest, EachSourceOffersItsTargetsInTableOrder)
{
    struct Case {
        const char* source;
        QStringList targets;
        std::vector<int> rows;
    };
    const std::vector<Case> cases{
        {"English", EnglishTargets, {1, 2, 3, 4, 5, 6}}, {"French", FrenchTargets, {0, 2, 3, 4, 5, 6}},
        {"Spanish", MinorTargets, {0, 1}},               {"German", MinorTargets, {0, 1}},
        {"Italian", MinorTargets, {0, 1}},               {"Portuguese", MinorTargets, {0, 1}},
        {"Dutch", MinorTargets, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Choose(form.SrcLang, c.source);
        EXPECT_EQ(Items(*form.TgtLang), c.targets);
        std::vector<int> rows;
        for (int i = 0; i < form.TgtLang->count(); ++i) {
            rows.push_back(form.TgtLang->itemData(i).toInt());
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(form.TgtLang->isEnabled());
        EXPECT_TRUE(form.Button1->isEnabled());
        EXPECT_EQ(form.SrcText->Charset(), ANSI_CHARSET);
        EXPECT_EQ(form.TgtText->Charset(), ANSI_CHARSET);
    }
}

// The target is kept by name when the new source offers it, even at a new index; otherwise the
// first item is selected. English to French, then source Spanish: Spanish offers English and
// French, so French stays, now at index 1.
TEST_F(WindowTest, ChangingTheSourceKeepsTheTargetOnlyWhenOfferedAgain)
{
    struct Case {
        const char* what;
        QString source;
        QString target;
        QString newSource;
        QStringList targets;
        QString selected;
    };
    const std::vector<Case> cases{
        {"kept target moves to its new place", "English", "French", "Spanish", MinorTargets, "French"},
        {"a language is not its own target", "Spanish", "French", "French", FrenchTargets, "English"},
        {"a target not offered gives way to the first", "English", "German", "Spanish", MinorTargets, "English"},
        {"the same source again keeps the target", "English", "Italian", "English", EnglishTargets, "Italian"},
        {"kept target at the end of the list", "French", "Dutch", "English", EnglishTargets, "Dutch"},
        {"kept target at the start of the list", "Dutch", "English", "French", FrenchTargets, "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(form.SrcLang, c.source);
        Choose(form.TgtLang, c.target);
        ASSERT_EQ(form.TgtLang->currentText(), c.target);
        Choose(form.SrcLang, c.newSource);
        EXPECT_EQ(Items(*form.TgtLang), c.targets);
        EXPECT_EQ(form.TgtLang->currentText(), c.selected);
        EXPECT_TRUE(form.Button1->isEnabled());
    }
}

// A change made from code does not run the handler, so the targets stay English's until
// SrcLangChange is called directly. French was selected and Spanish offers it, so it stays.
TEST_F(WindowTest, SelectionSetFromCodeRunsNoHandler)
{
    form.SrcLang->setCurrentIndex(2);  // Spanish
    EXPECT_EQ(Items(*form.TgtLang), EnglishTargets);
    form.SrcLangChange(nullptr);
    EXPECT_EQ(Items(*form.TgtLang), MinorTargets);
    EXPECT_EQ(form.TgtLang->currentText(), "French");
}

// Index -1 means no source is selected. The handler then empties the targets and disables both the
// target list and the button.
TEST_F(WindowTest, WithoutASourceNothingCanBeTranslated)
{
    form.SrcLang->setCurrentIndex(-1);
    form.SrcLangChange(nullptr);
    EXPECT_EQ(form.TgtLang->count(), 0);
    EXPECT_FALSE(form.TgtLang->isEnabled());
    EXPECT_FALSE(form.Button1->isEnabled());
}

// Tab goes round from the source list back to itself. The backward loop runs i from 4 down to 0,
// so Backtab retraces the same path.
TEST_F(WindowTest, TabVisitsTheControlsInOrder)
{
    const std::vector<QWidget*> order{form.SrcLang, form.SrcText, form.TgtLang, form.Button1, form.TgtText,
                                      form.SrcLang};
    ASSERT_EQ(QApplication::focusWidget(), order.front());
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after " << i << " tabs";
    }
    for (std::size_t i = order.size() - 1; i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), order[i]);
    }
    // Tab moved the focus out of both memos; it typed nothing into them.
    EXPECT_EQ(form.SrcText->Text(), u"");
    EXPECT_EQ(form.TgtText->Text(), u"");
}

// Each case starts from a different control, so reaching the target cannot be simple focus-next.
TEST_F(WindowTest, AltKeysMoveTheFocusToTheirControls)
{
    struct Case {
        Qt::Key key;
        QWidget* from;
        QWidget* to;
    };
    for (const Case& c : std::vector<Case>{{Qt::Key_X, form.SrcLang, form.SrcText},
                                           {Qt::Key_L, form.SrcText, form.TgtLang},
                                           {Qt::Key_R, form.TgtLang, form.TgtText},
                                           {Qt::Key_S, form.TgtText, form.SrcLang}}) {
        SCOPED_TRACE(c.to->objectName().toStdString());
        c.from->setFocus();
        // setFocus may take effect only once events are handled, so the test waits before pressing
        // the key.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.from; }));
        QTest::keyClick(c.from, c.key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.to; }));
    }
}

// The spy counts clicked signals. The refusing host makes the call fail without any server
// answering.
TEST_F(WindowTest, AltTPressesTranslate)
{
    QSignalSpy clicks(form.Button1, &QPushButton::clicked);
    QTest::keyClick(form.SrcText, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }));
    // The letter went to the button, not into the text.
    EXPECT_EQ(form.SrcText->Text(), u"");
}

// Only the memos are anchored to the right and bottom edges. At 900x700 the window is 265 wider
// and 274 taller, so the source memo becomes 883 wide and the target memo 883 by 396. Below the
// minimum, at 317x333, the width is 300 and the target memo is 122 - 93 = 29 high.
TEST_F(WindowTest, MemosFollowTheRightAndBottomEdges)
{
    struct Case {
        QSize requested;
        QSize client;
        QRect srcText;
        QRect tgtText;
    };
    const std::vector<Case> cases{
        {{900, 700}, {900, 700}, {8, 72, 883, 153}, {8, 296, 883, 396}},
        {{635, 426}, {635, 426}, {8, 72, 618, 153}, {8, 296, 618, 122}},
        // The window does not shrink below its minimum.
        {{100, 100}, {317, 333}, {8, 72, 300, 153}, {8, 296, 300, 29}},
        {{200, 500}, {317, 500}, {8, 72, 300, 153}, {8, 296, 300, 196}},
    };
    // The labels' geometries are taken before any resize and must stay the same.
    const std::vector<std::pair<QWidget*, QRect>> fixed{
        {form.TgtLang, {8, 248, 169, 24}},
        {form.Button1, {200, 248, 105, 25}},
        {form.SrcLang, {8, 24, 169, 24}},
        {form.Label1, form.Label1->geometry()},
        {form.Label2, form.Label2->geometry()},
        {form.Label3, form.Label3->geometry()},
        {form.Label4, form.Label4->geometry()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested.width());
        form.resize(c.requested);
        // The resize may be applied only after events are handled, so the test waits for the
        // window's size.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.size() == c.client; })) << form.width() << "x" << form.height();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.SrcText->geometry() == c.srcText; }));
        EXPECT_EQ(form.SrcText->geometry(), c.srcText);
        EXPECT_EQ(form.TgtText->geometry(), c.tgtText);
        for (const auto& [control, geometry] : fixed) {
            EXPECT_EQ(control->geometry(), geometry) << control->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace parlandor
