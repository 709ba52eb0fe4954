// Unit properties by meaning: the common geometry and state, then each kind's own.
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/forms/runtime_internal.h"
#include "platform/forms/unit_kinds.h"

using namespace runtime_detail;

namespace {

const char* PropertyName(UnitProperty property) {
    switch (property) {
        case UnitProperty::Left:
            return "left";
        case UnitProperty::Top:
            return "top";
        case UnitProperty::Width:
            return "width";
        case UnitProperty::Height:
            return "height";
        case UnitProperty::Visible:
            return "visible";
        case UnitProperty::Disabled:
            return "disabled";
        case UnitProperty::Content:
            return "content";
        case UnitProperty::Caption:
            return "caption";
        case UnitProperty::CurrentItem:
            return "current item";
        case UnitProperty::Value:
            return "value";
        case UnitProperty::Count:
            return "count";
    }
    return "?";
}

[[noreturn]] void WrongKind(const Text& window, const Text& unit, UnitProperty property) {
    throw RuntimeFault{
        5, window + (unit.empty() ? Text{} : "." + unit) + ": " + PropertyName(property)};
}

// A window placed inside another counts its place within that window's client area.
QWidget* PlacementParent(const QWidget* widget) {
    if (!widget->isWindow()) return nullptr;
    return qvariant_cast<QWidget*>(widget->property("childOf"));
}

// Where a unit lies within its parent. A window on the desktop counts its frame, so that a place
// keeps it on the screen. A window placed inside another counts its client area within that
// window's, as its width and height do: the frame is the window manager's, which tells its size
// only some time after the window shows, so a place that counted it moved a window placed just
// after showing once the size was known.
QPoint PlaceOf(const QWidget* w) {
    if (QWidget* parent = PlacementParent(w)) return parent->mapFromGlobal(w->geometry().topLeft());
    return w->isWindow() ? w->pos() : w->geometry().topLeft();
}

void MoveTo(QWidget* w, const QPoint& place) {
    if (QWidget* parent = PlacementParent(w)) {
        w->setGeometry(QRect(parent->mapToGlobal(place), w->size()));
        return;
    }
    w->move(place);
}

// Where the focus went when the program disabled the unit that had it: Qt passes it on to the
// next unit (a button disabled for the length of its own work hands it to whatever follows).
struct PassedFocus {
    QPointer<QWidget> owner;   // the unit that had it first
    QPointer<QWidget> landed;  // where Qt put it last
};
constexpr char kPassedFocus[] = "passedFocus";

// The focus comes back to the unit when the program enables it again, unless the user has put
// it elsewhere meanwhile.
void SetDisabledKeepingFocus(QWidget* w, bool disabled) {
    QWidget* window = w->window();
    auto passed = window->property(kPassedFocus).value<PassedFocus>();
    if (disabled) {
        const bool hadFocus = w->isEnabled() && window->focusWidget() == w;
        w->setEnabled(false);
        if (!hadFocus) return;
        // Passed on again by the unit it went to, it still belongs to the first.
        if (!passed.owner || passed.landed != w) passed.owner = w;
        passed.landed = window->focusWidget();
        window->setProperty(kPassedFocus, QVariant::fromValue(passed));
        return;
    }
    w->setEnabled(true);
    if (passed.owner != w) return;
    if (window->focusWidget() == passed.landed) w->setFocus(Qt::OtherFocusReason);
    window->setProperty(kPassedFocus, QVariant());
}

std::optional<PropertyValue> GetCommon(const QWidget* w, UnitProperty property) {
    switch (property) {
        case UnitProperty::Left:
        case UnitProperty::Top: {
            const QPoint place = PlaceOf(w);
            return property == UnitProperty::Left ? place.x() : place.y();
        }
        case UnitProperty::Width:
            return w->width();
        case UnitProperty::Height:
            return w->height();
        case UnitProperty::Visible:
            return IsUnitVisible(w);
        case UnitProperty::Disabled:
            return !w->isEnabled();
        default:
            return {};
    }
}

bool SetCommon(QWidget* w, UnitProperty property, const PropertyValue& value) {
    const int* number = std::get_if<int>(&value);
    const bool* flag = std::get_if<bool>(&value);
    switch (property) {
        case UnitProperty::Left:
        case UnitProperty::Top: {
            if (!number) return false;
            QPoint place = PlaceOf(w);
            (property == UnitProperty::Left ? place.rx() : place.ry()) = *number;
            MoveTo(w, place);
            return true;
        }
        case UnitProperty::Width:
            if (!number) return false;
            w->resize(*number, w->height());
            return true;
        case UnitProperty::Height:
            if (!number) return false;
            w->resize(w->width(), *number);
            return true;
        case UnitProperty::Visible:
            if (!flag) return false;
            w->setVisible(*flag);
            return true;
        case UnitProperty::Disabled:
            if (!flag) return false;
            SetDisabledKeepingFocus(w, *flag);
            return true;
        default:
            return false;
    }
}

}  // namespace

PropertyValue GetUnitProperty(const Text& window, const Text& unit, UnitProperty property) {
    const QWidget* widget = FindUnitWidget(window, unit);
    if (auto value = GetCommon(widget, property)) return *value;
    if (auto value = KindOf(widget).Get(widget, property)) return *value;
    WrongKind(window, unit, property);
}

void SetUnitProperty(const Text& window, const Text& unit, UnitProperty property,
                     const PropertyValue& value) {
    QWidget* widget = FindUnitWidget(window, unit);
    if (!SetCommon(widget, property, value) && !KindOf(widget).Set(widget, property, value))
        WrongKind(window, unit, property);
    // Setting a value may have raised the unit's own events.
    ThrowIfEnding();
}

template <typename T>
T Unit::Get(UnitProperty property) const {
    const PropertyValue value = GetUnitProperty(m_window, m_unit, property);
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    WrongKind(m_window, m_unit, property);
}

int Unit::Left() const { return Get<int>(UnitProperty::Left); }
int Unit::Top() const { return Get<int>(UnitProperty::Top); }
int Unit::Width() const { return Get<int>(UnitProperty::Width); }
int Unit::Height() const { return Get<int>(UnitProperty::Height); }
bool Unit::Visible() const { return Get<bool>(UnitProperty::Visible); }
bool Unit::Disabled() const { return Get<bool>(UnitProperty::Disabled); }
Text Unit::Content() const { return Get<Text>(UnitProperty::Content); }
Text Unit::Caption() const { return Get<Text>(UnitProperty::Caption); }
int Unit::CurrentItem() const { return Get<int>(UnitProperty::CurrentItem); }
DateTime Unit::Value() const { return Get<DateTime>(UnitProperty::Value); }
int Unit::Count() const { return Get<int>(UnitProperty::Count); }

void Unit::SetLeft(int value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Left, value);
}
void Unit::SetTop(int value) const { SetUnitProperty(m_window, m_unit, UnitProperty::Top, value); }
void Unit::SetWidth(int value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Width, value);
}
void Unit::SetHeight(int value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Height, value);
}
void Unit::SetVisible(bool value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Visible, value);
}
void Unit::SetDisabled(bool value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Disabled, value);
}
void Unit::SetContent(const Text& value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Content, value);
}
void Unit::SetCaption(const Text& value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Caption, value);
}
void Unit::SetCurrentItem(int value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::CurrentItem, value);
}
void Unit::SetValue(const DateTime& value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Value, value);
}
void Unit::SetCount(int value) const {
    SetUnitProperty(m_window, m_unit, UnitProperty::Count, value);
}
void Unit::Move(int left, int top) const {
    SetLeft(left);
    SetTop(top);
}
