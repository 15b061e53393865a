// An exception that no handler catches is shown in a message box with its
// message, and the program goes on.
#include "FormDriver.h"

#include "app/Application.h"
#include "base/Exception.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace parlandor {
namespace {

// Throws from its event handler, as a slot of the window would.
class Thrower : public QObject {
public:
    // Keeps the action to run when it receives a QEvent::User.
    explicit Thrower(std::function<void()> raise) : FRaise(std::move(raise)) {}

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            // The exception leaves event() and sendEvent unhandled here, so what the test checks
            // is the application's own handling.
            FRaise();
        }
        return QObject::event(event);
    }

private:
    std::function<void()> FRaise;
};

// The text of the message box that `act` leads to; the box is closed.
QString ShownMessage(const std::function<void()>& act)
{
    // Every 10 ms it looks for a modal message box, records its text and accepts the box. While
    // act is blocked, the box's event loop keeps the timer firing. If no box appears, the result
    // is empty.
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(10);
    act();
    return shown;
}

TEST(ApplicationTest, UncaughtExceptionsAreShownWithTheirMessage)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
        QString message;
    };
    // There is one case per exception kind; the second throws bytes in the ANSI code page and
    // expects them shown as the given Unicode text.
    const std::vector<Case> cases{
        {"platform exception", [] { throw EConvertError("'x' is not a valid integer value"); },
         "'x' is not a valid integer value"},
        {"platform exception in the ANSI code page", [] { throw Exception("caf\xe9 \x80"); },
         QString::fromUtf8("caf\u00e9 \u20ac")},
        {"standard exception", [] { throw std::runtime_error("out of range"); }, "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Thrower thrower(c.raise);
        EXPECT_EQ(ShownMessage([&] {
                      QEvent event(QEvent::User);
                      QCoreApplication::sendEvent(&thrower, &event);
                  }),
                  c.message);
    }
}

TEST(ApplicationTest, ClickHandlerThatThrowsLeavesTheButtonUsable)
{
    QPushButton button("&Go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, Guarded([&] {
        ++clicks;
        throw EConvertError("'x' is not a valid integer value");
    }));
    ASSERT_TRUE(gui_test::ShowActive(button));
    // Two rounds check that, after a throw, the handler still runs on the next click and the
    // button is not left pressed.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(ShownMessage([&] { QTest::mouseClick(&button, Qt::LeftButton); }),
                  "'x' is not a valid integer value");
        EXPECT_EQ(clicks, round);
        EXPECT_FALSE(button.isDown());
    }
}

} // namespace
} // namespace parlandor
