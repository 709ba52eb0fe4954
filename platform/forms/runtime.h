#pragma once
// The form runtime: windows and units loaded from stored layouts, their events, message boxes,
// the message loop and the end of the program.
//
// Everything here runs on the window thread. A window is named by its layout name
// ("MainWindow"), a unit by the object name it has in that layout. Each window event and unit
// event runs the one handler that the owning module registered for it.

#include <functional>
#include <variant>

#include "platform/text/text.h"
#include "platform/text/values.h"

using Handler = std::function<void()>;

enum class WindowEvent { Created, CloseRequest, Destroyed, SizeChanged };
enum class UnitEvent { Click, ContentChanged, SelectionChanged, DoubleClick };

// Registering again for the same event replaces the handler.
void RegisterWindowHandler(const Text& window, WindowEvent event, Handler handler);
void RegisterUnitHandler(const Text& window, const Text& unit, UnitEvent event, Handler handler);

// Creates the window from its layout, runs its created event, then shows it. A modal load
// returns when the window has closed, and until then no other window takes input. Loading a
// window that is already open only brings it to the front.
void LoadWindow(const Text& window, const Text& parent = {}, bool modal = false);
// Closes a window from the program: no close-request event, but the destroyed event runs.
void UnloadWindow(const Text& window);
// Called from a close-request handler: the window stays open.
void RefuseClose();
bool IsWindowLoaded(const Text& window);
void MaximiseWindow(const Text& window);
// Makes child a child window inside parent's client area: its left and top then count where its
// own client area lies within parent's.
void MakeChildWindow(const Text& child, const Text& parent);

enum MessageBoxStyle : int {
    kPlainMessage = 0,
    kWarningMessage = 0x30,
    kInformationMessage = 0x40,
};
// Modal, one OK button. Without a title the box carries the runtime's default caption.
void ShowMessageBox(const Text& text, int style = kPlainMessage, const Text& title = {});

// Handles the pending events and returns.
void ProcessPendingEvents();

void RegisterExitRoutine(Handler routine);
void RunMessageLoop();
// Ends the program: it unwinds to the runtime, the exit routine runs once, and the process ends
// with code 0. It never returns to its caller.
[[noreturn]] void EndProgram();

int GetScreenWidth();
int GetScreenHeight();
// Where the primary screen begins on the desktop: 0, 0 unless another screen lies left or above.
int GetScreenLeft();
int GetScreenTop();

// The runtime's fault report: codes 1 (an index above the member count), 4 (an index below 1)
// and 5 (a value of the wrong kind). It shows a message, abandons the running handler and the
// program goes on.
[[noreturn]] void RaiseRuntimeFault(int code, const Text& detail);

// A property value read or written by meaning.
using PropertyValue = std::variant<bool, int, Text, DateTime>;
enum class UnitProperty {
    Left,
    Top,
    Width,
    Height,
    Visible,
    Disabled,
    Content,
    Caption,
    CurrentItem,
    Value,
    Count,
};

PropertyValue GetUnitProperty(const Text& window, const Text& unit, UnitProperty property);
void SetUnitProperty(const Text& window, const Text& unit, UnitProperty property,
                     const PropertyValue& value);

// A window's unit by name; an empty unit name stands for the window itself. Each call looks the
// unit up afresh, so a Unit may outlive its window (reads then raise a fault, not a crash).
class Unit {
public:
    explicit Unit(Text window, Text unit = {})
        : m_window(std::move(window)), m_unit(std::move(unit)) {}

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const;
    bool Disabled() const;
    Text Content() const;
    Text Caption() const;
    int CurrentItem() const;  // -1 for none
    DateTime Value() const;
    int Count() const;

    void SetLeft(int value) const;
    void SetTop(int value) const;
    void SetWidth(int value) const;
    void SetHeight(int value) const;
    void SetVisible(bool value) const;
    void SetDisabled(bool value) const;
    void SetContent(const Text& value) const;
    void SetCaption(const Text& value) const;
    void SetCurrentItem(int value) const;
    void SetValue(const DateTime& value) const;
    void SetCount(int value) const;
    void Move(int left, int top) const;

    const Text& window() const { return m_window; }
    const Text& name() const { return m_unit; }

private:
    template <typename T>
    T Get(UnitProperty property) const;

    Text m_window;
    Text m_unit;
};
