#pragma once
// Drives widgets as a user does: a window shown and active, a list item
// chosen through the list's pop-up, text typed key by key. Shared by the
// tests and parlandor-drive.
#include <QComboBox>
#include <QString>
#include <QWidget>

namespace parlandor::user_input {

// Shows the window and waits until it is the active window. False on time-out.
bool ShowActive(QWidget& window);

// Opens the list's pop-up, moves to the item named `name` and presses Enter.
// False when the list has no such item or the pop-up did not close.
bool ChooseItem(QComboBox& list, const QString& name);

// Types any text, one key event per character, as a keyboard with those keys would.
void Type(QWidget* widget, const QString& text);

} // namespace parlandor::user_input
