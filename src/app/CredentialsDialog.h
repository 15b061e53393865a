#pragma once
// Asks the user for a user name and password when the service or a proxy
// demands them. Nothing entered here is kept after the dialog closes.
#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

namespace parlandor {

struct TUserCredentials {
    std::string UserName;  // UTF-8
    std::string Password;  // UTF-8
};

class TCredentialsDialog : public QDialog {
    Q_OBJECT

public:
    // status: 401 (the server asks) or 407 (the proxy asks).
    TCredentialsDialog(int status, QWidget* parent);

    // Runs the dialog modally; nullopt when the user cancels.
    static std::optional<TUserCredentials> Ask(int status, QWidget* parent);

    QLineEdit* UserName() const { return FUserName; }
    QLineEdit* Password() const { return FPassword; }

private:
    QLineEdit* FUserName;
    QLineEdit* FPassword;
};

} // namespace parlandor
