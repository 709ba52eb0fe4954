#pragma once
// Checks a loaded window's units against rows of its stored layout: name, kind, parent, rectangle.

#include <gtest/gtest.h>
#include <QRect>
#include <QWidget>

#include <span>

#include "platform/forms/qt_text.h"

struct StoredUnit {
    const char* unit;
    const char* kind;    // Qt class
    const char* parent;  // unit name of the parent
    QRect place;
};

inline void ExpectStoredUnits(const QWidget& window, std::span<const StoredUnit> units) {
    for (const StoredUnit& row : units) {
        SCOPED_TRACE(ToQString(row.unit).toStdString());
        const auto* unit = window.findChild<const QWidget*>(ToQString(row.unit));
        ASSERT_NE(unit, nullptr);
        EXPECT_TRUE(unit->inherits(row.kind)) << unit->metaObject()->className();
        EXPECT_EQ(FromQString(unit->parentWidget()->objectName()), row.parent);
        EXPECT_EQ(unit->geometry(), row.place);
    }
}
