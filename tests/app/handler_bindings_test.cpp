// Every handler the program registers names a unit of its window's layout that raises the event,
// so a misspelled unit name fails here instead of never firing.
#include <gtest/gtest.h>

#include "app/window_bindings.h"
#include "platform/forms/qt_text.h"
#include "platform/testing/runtime_testing.h"

namespace {

TEST(HandlerBindings, EveryRegisteredHandlerNamesAUnitThatRaisesItsEvent) {
    BindWindowHandlers();
    for (const Text& problem : runtime_testing::CheckHandlerBindings())
        ADD_FAILURE() << ToQString(problem).toStdString();
}

}  // namespace
