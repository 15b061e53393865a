#include "FormDriver.h"

#include <QAbstractItemView>
#include <QTest>

namespace parlandor::gui_test {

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
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QTest::keyClick(view, Qt::Key_Down);
    }
    QTest::keyClick(view, Qt::Key_Return);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace parlandor::gui_test
