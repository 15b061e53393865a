/*
 * Each helper sends events through QTest and then waits in the event loop for their visible
 * effect, so false means the window never reached that state within the wait's time-out.
 */
#include "app/drive/UserInput.h"

#include <QAbstractItemView>
#include <QTest>

namespace parlandor::user_input {

bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

bool ChooseItem(QComboBox& list, const QString& name)
{
    const int index = list.findText(name);
    if (index < 0) {
        return false;
    }
    list.showPopup();
    QAbstractItemView* view = list.view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); })) {
        return false;
    }
    // Home comes first so that the number of Down presses equals the index, whatever item was
    // current before.
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(view, Qt::Key_Down);
    }
    QTest::keyClick(view, Qt::Key_Return);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Key_unknown with the character as its text reaches the widget as typed text without
        // naming any physical key.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace parlandor::user_input
