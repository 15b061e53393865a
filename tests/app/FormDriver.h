#pragma once
// Drives the translator window as a user does: shown and active, choices made
// through the lists' pop-ups, keys sent to the focused control.
#include "app/Form1.h"
#include "app/drive/UserInput.h"

#include <QStringList>

#include <ostream>

namespace parlandor::gui_test {

using user_input::ChooseItem;
using user_input::ShowActive;
using user_input::Type;

QStringList Items(const QComboBox& list);

} // namespace parlandor::gui_test

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
