/*
 * Sorts each widget into one kind that gives the unit's kind name, the generic properties it can
 * read and write, and the events it can raise. KindOf tries the kinds in table order, and the
 * first whose Matches accepts the widget wins; the catch-all kind at the end means every widget
 * has a kind. Get gives an empty optional for a property the kind lacks, and Set returns false
 * when the property is not writable there or the value holds the wrong type. Each event entry
 * pairs a UnitEvent with a function that connects the matching Qt signal to a callback.
 */
#include "platform/forms/unit_kinds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/forms/grid_view.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"

namespace runtime_detail {
namespace {

// Gives a pointer to the variant's value when it holds a T, and null otherwise. That lets a single
// test cover both the type check and the read.
template <typename T>
const T* As(const PropertyValue& value) {
    return std::get_if<T>(&value);
}

// The widget is also the connection's context, so the connection ends when the widget is
// destroyed. The signal's arguments are dropped, because fire takes none.
template <typename W, auto kSignal>
void ConnectSignal(QWidget* w, const std::function<void()>& fire) {
    QObject::connect(static_cast<W*>(w), kSignal, w, fire);
}

using EventSource = UnitKind::EventSource;

// A kind whose one text property maps onto one Qt text property.
template <typename W, UnitProperty kProperty, QString (W::*Read)() const,
          void (W::*Write)(const QString&)>
class TextKind : public UnitKind {
public:
    // Get and Set cast with static_cast, so they assume the widget has already passed Matches for
    // this kind.
    bool Matches(const QWidget* w) const override { return qobject_cast<const W*>(w); }
    // Asking for any property other than kProperty gives an empty optional.
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        if (p != kProperty) return {};
        return FromQString((static_cast<const W*>(w)->*Read)());
    }
    // A value of the wrong type is refused, for example an int for the text property.
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != kProperty || !As<Text>(v)) return false;
        (static_cast<W*>(w)->*Write)(ToQString(*As<Text>(v)));
        return true;
    }
};

class WindowKind : public TextKind<QWidget, UnitProperty::Caption, &QWidget::windowTitle,
                                   &QWidget::setWindowTitle> {
public:
    const char* Name() const override { return "window"; }
    // Overrides the type test. Any top-level widget, or one carrying a "windowName" property,
    // counts as a window. Because this kind is first in the table, that holds even for a top-level
    // widget of another kind.
    bool Matches(const QWidget* w) const override {
        return w->isWindow() || w->property("windowName").isValid();
    }
};

class EditBoxKind
    : public TextKind<QLineEdit, UnitProperty::Content, &QLineEdit::text, &QLineEdit::setText> {
public:
    const char* Name() const override { return "edit box"; }
    // Qt raises textChanged for program changes as well as typing, so setting Content also raises
    // this event.
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::ContentChanged, ConnectSignal<QLineEdit, &QLineEdit::textChanged>},
        };
        return kEvents;
    }
};

class LabelKind : public TextKind<QLabel, UnitProperty::Caption, &QLabel::text, &QLabel::setText> {
public:
    const char* Name() const override { return "label"; }
};

// Matches every QAbstractButton subclass, so push, check and radio buttons all share this kind.
class ButtonKind : public TextKind<QAbstractButton, UnitProperty::Caption, &QAbstractButton::text,
                                   &QAbstractButton::setText> {
public:
    const char* Name() const override { return "button"; }
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::Click, ConnectSignal<QAbstractButton, &QAbstractButton::clicked>},
        };
        return kEvents;
    }
};

class GroupBoxKind
    : public TextKind<QGroupBox, UnitProperty::Caption, &QGroupBox::title, &QGroupBox::setTitle> {
public:
    const char* Name() const override { return "group box"; }
};

class DateBoxKind : public UnitKind {
public:
    const char* Name() const override { return "date box"; }
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::ContentChanged,
             ConnectSignal<QDateTimeEdit, &QDateTimeEdit::dateTimeChanged>},
        };
        return kEvents;
    }
    // qobject_cast also accepts subclasses of QDateTimeEdit, QDateEdit among them.
    bool Matches(const QWidget* w) const override { return qobject_cast<const QDateTimeEdit*>(w); }
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        if (p == UnitProperty::Value)
            return FromQDateTime(static_cast<const QDateTimeEdit*>(w)->dateTime());
        return {};
    }
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != UnitProperty::Value || !As<DateTime>(v)) return false;
        static_cast<QDateTimeEdit*>(w)->setDateTime(ToQDateTime(*As<DateTime>(v)));
        return true;
    }
};

class ComboBoxKind : public UnitKind {
public:
    const char* Name() const override { return "combo box"; }
    // SelectionChanged comes from a change of the current index. ContentChanged comes from the
    // edit text, which only an editable combo lets the user type.
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::SelectionChanged,
             ConnectSignal<QComboBox, &QComboBox::currentIndexChanged>},
            {UnitEvent::ContentChanged, ConnectSignal<QComboBox, &QComboBox::editTextChanged>},
        };
        return kEvents;
    }
    bool Matches(const QWidget* w) const override { return qobject_cast<const QComboBox*>(w); }
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        const auto* combo = static_cast<const QComboBox*>(w);
        if (p == UnitProperty::Content) return FromQString(combo->currentText());
        if (p == UnitProperty::CurrentItem) return combo->currentIndex();
        if (p == UnitProperty::Count) return combo->count();
        return {};
    }
    // Count can be read but not written, so setting it returns false like any unknown property.
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        auto* combo = static_cast<QComboBox*>(w);
        if (p == UnitProperty::Content && As<Text>(v)) {
            combo->setCurrentText(ToQString(*As<Text>(v)));
            return true;
        }
        if (p == UnitProperty::CurrentItem && As<int>(v)) {
            combo->setCurrentIndex(*As<int>(v));
            return true;
        }
        return false;
    }
};

// List boxes and icon bars alike.
class ListBoxKind : public UnitKind {
public:
    const char* Name() const override { return "list box"; }
    // A single click raises Click, and a double click raises DoubleClick through
    // itemDoubleClicked. The current row's change raises SelectionChanged.
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::SelectionChanged,
             ConnectSignal<QListWidget, &QListWidget::currentRowChanged>},
            {UnitEvent::DoubleClick, ConnectSignal<QListWidget, &QListWidget::itemDoubleClicked>},
            {UnitEvent::Click, ConnectSignal<QListWidget, &QListWidget::itemClicked>},
        };
        return kEvents;
    }
    bool Matches(const QWidget* w) const override { return qobject_cast<const QListWidget*>(w); }
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        const auto* list = static_cast<const QListWidget*>(w);
        if (p == UnitProperty::CurrentItem) return list->currentRow();
        if (p == UnitProperty::Count) return list->count();
        return {};
    }
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != UnitProperty::CurrentItem || !As<int>(v)) return false;
        static_cast<QListWidget*>(w)->setCurrentRow(*As<int>(v));
        return true;
    }
};

class ReportListKind : public UnitKind {
public:
    const char* Name() const override { return "list view"; }
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::SelectionChanged,
             ConnectSignal<ReportListView, &ReportListView::CurrentRowChanged>},
            {UnitEvent::DoubleClick, ConnectSignal<ReportListView, &ReportListView::doubleClicked>},
            {UnitEvent::Click, ConnectSignal<ReportListView, &ReportListView::clicked>},
        };
        return kEvents;
    }
    bool Matches(const QWidget* w) const override { return qobject_cast<const ReportListView*>(w); }
    // The count comes from the model's rows rather than the view.
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        const auto* view = static_cast<const ReportListView*>(w);
        if (p == UnitProperty::CurrentItem) return view->CurrentRow();
        if (p == UnitProperty::Count) return view->model().Rows();
        return {};
    }
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != UnitProperty::CurrentItem || !As<int>(v)) return false;
        static_cast<ReportListView*>(w)->SetCurrentRow(*As<int>(v));
        return true;
    }
};

class TabControlKind : public UnitKind {
public:
    const char* Name() const override { return "tab control"; }
    std::span<const EventSource> Events() const override {
        static constexpr EventSource kEvents[] = {
            {UnitEvent::SelectionChanged, ConnectSignal<QTabWidget, &QTabWidget::currentChanged>},
        };
        return kEvents;
    }
    bool Matches(const QWidget* w) const override { return qobject_cast<const QTabWidget*>(w); }
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        const auto* tabs = static_cast<const QTabWidget*>(w);
        if (p == UnitProperty::CurrentItem) return tabs->currentIndex();
        if (p == UnitProperty::Count) return tabs->count();
        return {};
    }
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != UnitProperty::CurrentItem || !As<int>(v)) return false;
        static_cast<QTabWidget*>(w)->setCurrentIndex(*As<int>(v));
        return true;
    }
};

// Its count is the row count, title row included.
class GridKind : public UnitKind {
public:
    const char* Name() const override { return "grid"; }
    bool Matches(const QWidget* w) const override { return qobject_cast<const GridView*>(w); }
    std::optional<PropertyValue> Get(const QWidget* w, UnitProperty p) const override {
        if (p == UnitProperty::Count) return static_cast<const GridView*>(w)->cells().Rows();
        return {};
    }
    bool Set(QWidget* w, UnitProperty p, const PropertyValue& v) const override {
        if (p != UnitProperty::Count || !As<int>(v)) return false;
        static_cast<GridView*>(w)->SetRowCount(*As<int>(v));
        return true;
    }
};

// Accepts every widget and has no properties. It must stay last in the table, or it would shadow
// every kind after it.
class PlainKind : public UnitKind {
public:
    const char* Name() const override { return "unit"; }
    bool Matches(const QWidget*) const override { return true; }
};

// The table is built once, on the first call, by the initializer of the function-local static. Its
// order is the order of matching, so a widget that fits several kinds gets the earliest one.
const std::vector<std::unique_ptr<UnitKind>>& Table() {
    static const auto table = [] {
        std::vector<std::unique_ptr<UnitKind>> kinds;
        kinds.push_back(std::make_unique<WindowKind>());
        kinds.push_back(std::make_unique<EditBoxKind>());
        kinds.push_back(std::make_unique<LabelKind>());
        kinds.push_back(std::make_unique<ButtonKind>());
        kinds.push_back(std::make_unique<GroupBoxKind>());
        kinds.push_back(std::make_unique<DateBoxKind>());
        kinds.push_back(std::make_unique<ComboBoxKind>());
        kinds.push_back(std::make_unique<ListBoxKind>());
        kinds.push_back(std::make_unique<ReportListKind>());
        kinds.push_back(std::make_unique<TabControlKind>());
        kinds.push_back(std::make_unique<GridKind>());
        kinds.push_back(std::make_unique<PlainKind>());
        return kinds;
    }();
    return table;
}

}  // namespace

// True when any entry of the kind's event list carries this event.
bool UnitKind::Raises(UnitEvent event) const {
    return std::ranges::any_of(
        Events(), [event](const EventSource& source) { return source.event == event; });
}

const UnitKind& KindOf(const QWidget* widget) {
    for (const auto& kind : Table())
        if (kind->Matches(widget)) return *kind;
    // Reached only if no kind matches. Table().back() is the catch-all kind, which the loop would
    // already have returned.
    return *Table().back();
}

}  // namespace runtime_detail
