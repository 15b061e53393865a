/*
 * Builds a modal prompt with a user-name field and a masked password field, worded for the proxy
 * on 407 and for the service otherwise. Ask runs it and returns both fields' text as UTF-8 unless
 * the user cancels.
 */
#include "app/CredentialsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace parlandor {

TCredentialsDialog::TCredentialsDialog(int status, QWidget* parent)
    : QDialog(parent), FUserName(new QLineEdit(this)), FPassword(new QLineEdit(this))
{
    setWindowTitle(tr("Parlandor"));
    setObjectName(QStringLiteral("CredentialsDialog"));
    FUserName->setObjectName(QStringLiteral("UserName"));
    FPassword->setObjectName(QStringLiteral("Password"));
    FPassword->setEchoMode(QLineEdit::Password);

    // Any status other than 407, not only 401, gets the service wording.
    auto* prompt = new QLabel(status == 407 ? tr("The proxy server asks for a user name and password.")
                                            : tr("The translation service asks for a user name and password."),
                              this);
    auto* fields = new QFormLayout;
    fields->addRow(tr("&User name:"), FUserName);
    fields->addRow(tr("&Password:"), FPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // Focus starts in the user-name field so typing goes there first.
    FUserName->setFocus();
}

std::optional<TUserCredentials> TCredentialsDialog::Ask(int status, QWidget* parent)
{
    TCredentialsDialog dialog(status, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The text is read while the dialog still exists, since it is destroyed when Ask returns;
    // toStdString yields UTF-8.
    TUserCredentials credentials{dialog.FUserName->text().toStdString(), dialog.FPassword->text().toStdString()};
    // The password field is emptied once its text has been copied out.
    dialog.FPassword->clear();
    return credentials;
}

} // namespace parlandor
