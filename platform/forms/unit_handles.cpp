// Typed unit handles and the wait with events.
#include "platform/forms/unit_handles.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include "platform/forms/byte_limit.h"
#include "platform/forms/handle_target.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"

namespace runtime_detail {

// Finds the unit's widget by window and unit name, then lets the caller's predicate decide whether
// it is the wanted kind. If it is not, the call raises fault code 5 naming "window.unit" and the
// kind. Otherwise the target records the names, the widget and the window's entry in
// state().openFlags as it stands now. That entry is what ties a handle to the window instance open
// at this moment.
std::shared_ptr<HandleTarget> MakeHandleTarget(const Text& window, const Text& unit,
                                               const char* kind,
                                               bool (*matches)(const void* widget)) {
    QWidget* widget = FindUnitWidget(window, unit);
    if (!matches(widget)) throw RuntimeFault{5, window + "." + unit + ": " + kind};
    auto target = std::make_shared<HandleTarget>();
    target->window = window;
    target->unit = unit;
    target->widget = widget;
    target->open = state().openFlags[window];
    return target;
}

// Raises the same code 5 as a missing or mismatched unit, with the window and unit names in front
// of the message.
void RaiseClosedWindowFault(const HandleTarget& target) {
    throw RuntimeFault{5, target.window + "." + target.unit + ": 窗口已关闭"};
}

}  // namespace runtime_detail

using namespace runtime_detail;

namespace {

// The predicate for handles on the window itself, where there is no kind to check, so every widget
// passes.
bool AnyWidget(const void*) { return true; }

}  // namespace

// --- guards and the common part of every handle

WindowGuard::WindowGuard(const Text& window) {
    // The thread is checked first. A target is built only when the window is found, so a guard on
    // a window that is not open keeps a null target. IsOpen then gives false for the guard's whole
    // life.
    CheckWindowThread();
    if (FindWindow(window)) m_target = MakeHandleTarget(window, {}, "window", AnyWidget);
}

// The null check covers guards made by default or on a window that was not open.
bool WindowGuard::IsOpen() const { return m_target && m_target->IsOpen(); }

UnitHandle::UnitHandle(const Text& window, const Text& unit, const char* kind,
                       bool (*matches)(const void* widget))
    : m_target(MakeHandleTarget(window, unit, kind, matches)) {}

// There is no null check here because the constructor either sets m_target or throws.
bool UnitHandle::IsOpen() const { return m_target->IsOpen(); }
const Text& UnitHandle::window() const { return m_target->window; }
const Text& UnitHandle::name() const { return m_target->unit; }

void UnitHandle::Repaint() const { Resolve<QWidget>(*m_target)->repaint(); }

// The window is activated before setFocus, because focus set inside an inactive window is only
// recorded there. The unit would not take keyboard input until that window became active.
void UnitHandle::Focus() const {
    QWidget* widget = Resolve<QWidget>(*m_target);
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
}

bool UnitHandle::Disabled() const { return !Resolve<QWidget>(*m_target)->isEnabled(); }

void UnitHandle::SetDisabled(bool disabled) const {
    Resolve<QWidget>(*m_target)->setEnabled(!disabled);
}

bool UnitHandle::Visible() const { return IsUnitVisible(Resolve<QWidget>(*m_target)); }

void UnitHandle::SetVisible(bool visible) const {
    Resolve<QWidget>(*m_target)->setVisible(visible);
}

// --- the window

WindowHandle::WindowHandle(const Text& window) : UnitHandle(window, {}, "window", AnyWidget) {}

Text WindowHandle::Caption() const {
    return FromQString(Resolve<QWidget>(*m_target)->windowTitle());
}

void WindowHandle::SetCaption(const Text& caption) const {
    Resolve<QWidget>(*m_target)->setWindowTitle(ToQString(caption));
}

// Returns early when the flag already has the wanted value, so the window is not hidden and shown
// again for nothing.
void WindowHandle::SetAlwaysOnTop(bool onTop) const {
    QWidget* window = Resolve<QWidget>(*m_target);
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // Changing a window's flags hides it and may forget its place: both are put back.
    const bool shown = window->isVisible();
    const QPoint place = window->pos();
    // setWindowFlag hides the window, which is why visibility and position were saved above. The
    // move puts it back at its old place.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->move(place);
    // The window is shown again only if it was shown before. raise and activateWindow then bring
    // it back to the front with focus.
    if (shown) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// findChildren searches every descendant, not only direct children, and the first unit in that
// order whose tag matches wins. Units without a "tag" property are skipped by the isValid test.
// The tag is compared as text, so a tag stored as the number 7 matches the text "7".
Text WindowHandle::UnitByTag(const Text& tag) const {
    const QString sought = ToQString(tag);
    for (const QWidget* unit : Resolve<QWidget>(*m_target)->findChildren<QWidget*>()) {
        const QVariant value = unit->property("tag");
        if (value.isValid() && value.toString() == sought) return FromQString(unit->objectName());
    }
    throw RuntimeFault{5, m_target->window + ": no unit with tag " + tag};
}

// --- list view

ListView::ListView(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "list view", Is<ReportListView>) {}

void ListView::DeleteAllItems() const { Resolve<ReportListView>(*m_target)->DeleteAllRows(); }

// AppendRow adds the row at the end, and its result is the new item's index.
int ListView::InsertItem() const { return Resolve<ReportListView>(*m_target)->model().AppendRow(); }

void ListView::SetCellText(int item, int column, const Text& text) const {
    Resolve<ReportListView>(*m_target)->model().SetCell(item, column, text);
}

Text ListView::CellText(int item, int column) const {
    return Resolve<ReportListView>(*m_target)->model().Cell(item, column);
}

int ListView::ItemCount() const { return Resolve<ReportListView>(*m_target)->model().Rows(); }

ListRows ListView::Rows() const { return Resolve<ReportListView>(*m_target)->model().Snapshot(); }

int ListView::ColumnCount() const {
    return Resolve<ReportListView>(*m_target)->model().columnCount();
}

Text ListView::ColumnTitle(int column) const {
    return Resolve<ReportListView>(*m_target)->model().ColumnTitle(column);
}

int ListView::CurrentItem() const { return Resolve<ReportListView>(*m_target)->CurrentRow(); }

// Setting the current row can run the unit's selection-changed handler. ThrowIfEnding afterwards
// lets an end of program begun inside that handler unwind through this caller as well. The other
// setters below follow the same pattern.
void ListView::SetCurrentItem(int item) const {
    Resolve<ReportListView>(*m_target)->SetCurrentRow(item);
    ThrowIfEnding();
}

bool ListView::Checked(int item) const {
    return Resolve<ReportListView>(*m_target)->model().Checked(item);
}

void ListView::SetChecked(int item, bool checked) const {
    Resolve<ReportListView>(*m_target)->model().SetChecked(item, checked);
}

// Out-of-range items, -1 included, return quietly. For example, item 5 in a list of 3 rows does
// nothing. The model is flushed before the index is taken and scrolled to.
void ListView::EnsureVisible(int item) const {
    auto* view = Resolve<ReportListView>(*m_target);
    if (item < 0 || item >= view->model().Rows()) return;
    view->model().Flush();
    view->scrollTo(view->model().index(item, 0));
}

// --- list box

ListBox::ListBox(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "list box", Is<QListWidget>) {}

// addItem appends, so the new item's index is the count less one.
int ListBox::AddItem(const Text& text) const {
    auto* list = Resolve<QListWidget>(*m_target);
    list->addItem(ToQString(text));
    return list->count() - 1;
}

// Clearing drops the current row, which can raise the selection event; that is why the end check
// follows.
void ListBox::Clear() const {
    Resolve<QListWidget>(*m_target)->clear();
    ThrowIfEnding();
}

int ListBox::ItemCount() const { return Resolve<QListWidget>(*m_target)->count(); }

// item() gives null outside the list, and null is read as the empty text.
Text ListBox::ItemText(int item) const {
    const QListWidgetItem* found = Resolve<QListWidget>(*m_target)->item(item);
    return found ? FromQString(found->text()) : Text{};
}

int ListBox::CurrentItem() const { return Resolve<QListWidget>(*m_target)->currentRow(); }

void ListBox::SetCurrentItem(int item) const {
    Resolve<QListWidget>(*m_target)->setCurrentRow(item);
    ThrowIfEnding();
}

// --- combo box

ComboBox::ComboBox(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "combo box", Is<QComboBox>) {}

// Adding the first item to an empty combo box would make it current and raise its selection event.
// The current index is saved, signals are blocked for the rest of this call, and the index is put
// back. For example, in an empty combo the index stays -1 and no event runs.
int ComboBox::AddItem(const Text& text) const {
    auto* combo = Resolve<QComboBox>(*m_target);
    // Adding to an empty combo without a placeholder would pick the item and raise its event.
    const int current = combo->currentIndex();
    const QSignalBlocker quiet(combo);
    combo->addItem(ToQString(text));
    combo->setCurrentIndex(current);
    return combo->count() - 1;
}

void ComboBox::Clear() const {
    auto* combo = Resolve<QComboBox>(*m_target);
    combo->clear();
    ThrowIfEnding();
}

int ComboBox::ItemCount() const { return Resolve<QComboBox>(*m_target)->count(); }

Text ComboBox::ItemText(int item) const {
    auto* combo = Resolve<QComboBox>(*m_target);
    // Indices outside the items, -1 included, give the empty text without asking the combo.
    if (item < 0 || item >= combo->count()) return {};
    return FromQString(combo->itemText(item));
}

int ComboBox::CurrentItem() const { return Resolve<QComboBox>(*m_target)->currentIndex(); }

void ComboBox::SetCurrentItem(int item) const {
    Resolve<QComboBox>(*m_target)->setCurrentIndex(item);
    ThrowIfEnding();
}

Text ComboBox::Content() const { return FromQString(Resolve<QComboBox>(*m_target)->currentText()); }

// In an editable combo this sets the typed text. Otherwise it picks the item with exactly this
// text, if there is one.
void ComboBox::SetContent(const Text& text) const {
    Resolve<QComboBox>(*m_target)->setCurrentText(ToQString(text));
    ThrowIfEnding();
}

void ComboBox::DropDown() const {
    auto* combo = Resolve<QComboBox>(*m_target);
    // The popup is not shown directly: WhenWindowActive is given the combo's window, the combo
    // itself and the call that shows the popup.
    WhenWindowActive(combo->window(), combo, [combo] { combo->showPopup(); });
}

// --- tab control

TabControl::TabControl(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "tab control", Is<QTabWidget>) {}

int TabControl::CurrentPage() const { return Resolve<QTabWidget>(*m_target)->currentIndex(); }

void TabControl::SetCurrentPage(int page) const {
    Resolve<QTabWidget>(*m_target)->setCurrentIndex(page);
    ThrowIfEnding();
}

// --- edit box

EditBox::EditBox(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "edit box", Is<QLineEdit>) {}

Text EditBox::Content() const { return FromQString(Resolve<QLineEdit>(*m_target)->text()); }

void EditBox::SetContent(const Text& text) const {
    Resolve<QLineEdit>(*m_target)->setText(ToQString(text));
    ThrowIfEnding();
}

int EditBox::MaxBytes() const { return EditByteLimit(Resolve<QLineEdit>(*m_target)); }

void EditBox::SetMaxBytes(int bytes) const {
    SetEditByteLimit(Resolve<QLineEdit>(*m_target), bytes);
}

// --- date box

DateTime DateBox::FirstDay() {
    // Only the date parts are filled; the time fields keep DateTime's defaults.
    const QDate first = FirstBoxDate();
    return {first.year(), first.month(), first.day()};
}

DateTime DateBox::LastDay() {
    const QDate last = LastBoxDate();
    return {last.year(), last.month(), last.day()};
}

// Invalid values are refused before a QDate is built from them. Only the day is compared with the
// range, so any time of day on a day inside it is taken.
bool DateBox::Takes(const DateTime& value) {
    if (!IsValidDateTime(value)) return false;
    const QDate day(value.year, value.month, value.day);
    return day >= FirstBoxDate() && day <= LastBoxDate();
}

DateBox::DateBox(const Text& window, const Text& unit)
    : UnitHandle(window, unit, "date box", Is<QDateTimeEdit>) {}

DateTime DateBox::Value() const {
    return FromQDateTime(Resolve<QDateTimeEdit>(*m_target)->dateTime());
}

void DateBox::SetValue(const DateTime& value) const {
    Resolve<QDateTimeEdit>(*m_target)->setDateTime(ToQDateTime(value));
    ThrowIfEnding();
}

DateTime DateBox::ExtraDateTime() const {
    // The extra value lives in the widget's dynamic property "extraDateTime". It is not the
    // editor's own value, so setting it changes nothing shown and raises no event. Before the
    // first set, the property is invalid and the default DateTime is returned.
    const QVariant value = Resolve<QDateTimeEdit>(*m_target)->property("extraDateTime");
    return value.isValid() ? FromQDateTime(value.toDateTime()) : DateTime{};
}

void DateBox::SetExtraDateTime(const DateTime& value) const {
    Resolve<QDateTimeEdit>(*m_target)->setProperty("extraDateTime", ToQDateTime(value));
}

// --- waiting with events

WaitEnd WaitWithEvents(const std::function<bool()>& done, int timeoutMs,
                       const WindowGuard& window) {
    CheckWindowThread();
    // Whether the window is guarded is decided once, at the start. If the guarded window was not
    // open then, its closing is never tested.
    const bool guarded = window.IsOpen();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Each pass checks in this order: program end, then done(), then the window, then the
        // time. So a condition met at the same moment the time runs out still gives Done.
        ThrowIfEnding();
        if (done()) return WaitEnd::Done;
        if (guarded && !window.IsOpen()) return WaitEnd::WindowClosed;
        // This is the time left in milliseconds. For example, with timeoutMs 500 and 320 ms
        // elapsed, the timer below is set to 180 ms. The test of timeoutMs lets a negative
        // time-out never end the wait.
        const qint64 remaining = timeoutMs - clock.elapsed();
        if (timeoutMs >= 0 && remaining <= 0) return WaitEnd::TimedOut;
        // The timer only wakes the wait when no event comes before the time is up.
        QTimer wake;
        wake.setSingleShot(true);
        if (timeoutMs >= 0) wake.start(static_cast<int>(remaining));
        // This blocks until at least one event arrives, such as the timer, user input or the event
        // posted by WakeWindowThread, and handles the events that are ready.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Posts a user event to the application object so that a wait blocked in processEvents returns and
// tests its condition again. When no application exists, nothing is posted. postEvent takes
// ownership of the event.
void WakeWindowThread() {
    if (QCoreApplication* application = QCoreApplication::instance())
        QCoreApplication::postEvent(application, new QEvent(QEvent::User));
}
