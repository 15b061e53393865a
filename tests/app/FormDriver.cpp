/*
 * Collects a combo box's item texts in order so tests can compare list contents.
 */
#include "FormDriver.h"

namespace parlandor::gui_test {

QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

} // namespace parlandor::gui_test
