#include "platform/forms/busy_cursor.h"

#include <QApplication>
#include <QCursor>

// The pointer's change reaches the window system at once. Nothing here may handle events (as a
// sync would): input that comes meanwhile must wait its turn behind the work, not run inside it.
BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }
