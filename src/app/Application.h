#pragma once
// The application object. An exception that no handler catches is shown to
// the user in a message box with its message; the program goes on.
#include <QApplication>

namespace parlandor {

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows a failure's message; the message box is modal.
    static void ShowException(const QString& message);
};

} // namespace parlandor
