#pragma once
// What each kind of unit offers: its own properties and its events.
// Adding a kind is one class in unit_kinds.cpp and one line in its table.

#include <QWidget>

#include <functional>
#include <optional>
#include <span>

#include "platform/forms/runtime.h"

namespace runtime_detail {

class UnitKind {
public:
    virtual ~UnitKind() = default;
    virtual const char* Name() const = 0;
    virtual bool Matches(const QWidget* widget) const = 0;
    // The kind's own properties; left, top, width, height, visible and disabled are common.
    virtual std::optional<PropertyValue> Get(const QWidget*, UnitProperty) const { return {}; }
    virtual bool Set(QWidget*, UnitProperty, const PropertyValue&) const { return false; }

    // An event the kind raises, and how to make fire run when a unit raises it. One table both
    // connects a loaded window and answers the bindings check, so the two cannot disagree.
    struct EventSource {
        UnitEvent event;
        void (*connect)(QWidget* widget, const std::function<void()>& fire);
    };
    virtual std::span<const EventSource> Events() const { return {}; }
    bool Raises(UnitEvent event) const;
};

// The first kind of the table that matches; a plain kind for anything else.
const UnitKind& KindOf(const QWidget* widget);

}  // namespace runtime_detail
