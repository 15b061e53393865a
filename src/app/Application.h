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
    // Shows the message of the exception being handled; anything that is no
    // exception of ours or of the standard library passes on.
    static void ShowCurrentException();
};

// Wraps an event handler so that a failure escaping it is shown as above
// right there, instead of unwinding through Qt's signal dispatch, which is
// not exception-safe (it leaks its own guards on the way).
template <class Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (...) {
            TApplication::ShowCurrentException();
        }
    };
}

} // namespace parlandor
