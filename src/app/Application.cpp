/*
 * Catches any exception that escapes Qt's event delivery and shows its message in a modal box so
 * the program keeps running. ShowCurrentException rethrows the exception being handled to choose
 * how its message is converted.
 */
#include "app/Application.h"

#include "base/Exception.h"
#include "base/Strings.h"

#include <QMessageBox>

namespace parlandor {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void TApplication::ShowCurrentException()
{
    try {
        // Rethrows the active exception, so this may only be called from inside a catch block;
        // with no active exception, std::terminate runs.
        throw;
    } catch (const Exception& e) {
        ShowException(QString::fromStdU16String(AnsiToWide(e.Message())));
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
}

void TApplication::ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

} // namespace parlandor
