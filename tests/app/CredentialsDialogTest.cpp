// The user name and password prompt shown when the service or a proxy asks.
#include "FormDriver.h"

#include "app/CredentialsDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace parlandor {
namespace {

// Runs `act` on the prompt once it is the active modal window.
std::optional<TUserCredentials> AskAndAnswer(int status, std::function<void(TCredentialsDialog&)> act)
{
    // Fires every 10 ms until the prompt is the active modal window, then stops itself before act
    // so the answer is given only once.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TCredentialsDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            act(*dialog);
        }
    });
    answer.start(10);
    // Ask runs the prompt modally and returns only after act has closed it.
    return TCredentialsDialog::Ask(status, nullptr);
}

TEST(CredentialsDialogTest, ReturnsWhatTheUserTypedOrNothingOnCancel)
{
    struct Case {
        const char* what;
        int status;
        QString user;
        QString password;
        Qt::Key closeKey;
        std::optional<TUserCredentials> expected;
    };
    // Status 401 is the service asking and 407 a proxy; Return accepts the prompt, while Escape
    // cancels it and gives no credentials even after typing.
    const std::vector<Case> cases{
        {"server asks, user answers", 401, "jane", "s3cret pass", Qt::Key_Return,
         TUserCredentials{"jane", "s3cret pass"}},
        {"proxy asks, user answers", 407, "proxy", "pw", Qt::Key_Return, TUserCredentials{"proxy", "pw"}},
        {"non-ASCII kept as UTF-8", 401, QString::fromUtf8("j\u00f6rg"), QString::fromUtf8("\u20ac"),
         Qt::Key_Return, TUserCredentials{"j\xc3\xb6rg", "\xe2\x82\xac"}},
        {"empty answer", 401, "", "", Qt::Key_Return, TUserCredentials{"", ""}},
        {"user cancels", 401, "jane", "pw", Qt::Key_Escape, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool passwordHidden = false;
        const auto result = AskAndAnswer(c.status, [&](TCredentialsDialog& dialog) {
            // Read before typing, so the check is on the prompt as it is first shown.
            passwordHidden = dialog.Password()->echoMode() == QLineEdit::Password;
            gui_test::Type(dialog.UserName(), c.user);
            gui_test::Type(dialog.Password(), c.password);
            QTest::keyClick(dialog.Password(), c.closeKey);
        });
        EXPECT_TRUE(passwordHidden);
        // Presence is checked first, so the fields are compared only when both results hold
        // credentials.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(result->UserName, c.expected->UserName);
            EXPECT_EQ(result->Password, c.expected->Password);
        }
    }
}

} // namespace
} // namespace parlandor
