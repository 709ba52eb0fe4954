#include "platform/forms/busy_cursor.h"

#include <QApplication>
#include <QCursor>

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // No event is handled until the work ends, so the pointer must reach the screen now.
    QApplication::sync();
}

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }
