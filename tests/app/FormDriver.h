#pragma once
// Drives the translator window as a user does: shown and active, choices made
// through the lists' pop-ups, keys sent to the focused control.
#include "app/Form1.h"

#include <QStringList>

#include <ostream>

namespace parlandor::gui_test {

// Shows the window and waits until it is the active window. False on time-out.
bool ShowActive(QWidget& window);

// Opens the list's pop-up, moves to the item named `name` and presses Enter.
// False when the list has no such item or the pop-up did not close.
bool ChooseItem(QComboBox& list, const QString& name);

QStringList Items(const QComboBox& list);

// Types any text, one key event per character, as a keyboard with those keys would.
void Type(QWidget* widget, const QString& text);

} // namespace parlandor::gui_test

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
