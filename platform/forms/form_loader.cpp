#include "platform/forms/form_loader.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaEnum>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QUiLoader>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

#include "platform/forms/byte_limit.h"
#include "platform/forms/default_button.h"
#include "platform/forms/grid_view.h"
#include "platform/forms/page_fit.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"
#include "platform/forms/runtime_internal.h"
#include "platform/text/values.h"

using namespace Qt::Literals::StringLiterals;

namespace runtime_detail {
namespace {

class FormBuilder : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        if (className == u"ReportListView") {
            auto* view = new ReportListView(parent);
            view->setObjectName(name);
            return view;
        }
        if (className == u"GridView") {
            auto* grid = new GridView(parent);
            grid->setObjectName(name);
            return grid;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// The loader resizes the top widget but drops its stored place; the layout file has both.
QRect StoredWindowRect(const QByteArray& layout) {
    QXmlStreamReader reader(layout);
    int depth = 0;
    bool inGeometry = false;
    QRect rect;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // <ui> is depth 1, the top <widget> 2, its <property> 3, <rect> 4, fields 5.
            if (depth == 3 && reader.name() == u"property" &&
                reader.attributes().value(u"name"_s) == u"geometry")
                inGeometry = true;
            if (inGeometry && depth == 5) {
                const int value = reader.readElementText().toInt();
                --depth;
                if (reader.name() == u"x") rect.moveLeft(value);
                if (reader.name() == u"y") rect.moveTop(value);
                if (reader.name() == u"width") rect.setWidth(value);
                if (reader.name() == u"height") rect.setHeight(value);
            }
        } else if (reader.isEndElement()) {
            if (depth == 3) inGeometry = false;
            --depth;
        }
    }
    return rect;
}

// The stored layouts were drawn for a 12-pixel type whose ASCII characters are exactly half as
// wide as a Chinese character, and their own font name stands for the same type at its size: a
// wider type cuts captions and cells. A machine without it is told so once.
void UseLayoutType() {
    QFont::insertSubstitution(u"宋体"_s, WindowFontFamily());
    QFont type(WindowFontFamily());
    type.setPixelSize(12);
    if (QFontInfo(type).family() != WindowFontFamily())
        qWarning("the windows' type %s is not installed; captions may be cut",
                 qPrintable(WindowFontFamily()));
    QApplication::setFont(type);
}

// Every window carries the program's icon, and icons come from the desktop's theme, which an
// offscreen or bare session does not name.
void PrepareLook() {
    UseLayoutType();
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor") {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << u"/usr/share/icons"_s);
        QIcon::setThemeName(u"Adwaita"_s);
    }
    QIcon icon = QIcon::fromTheme(u"x-office-spreadsheet"_s);
    if (icon.availableSizes().isEmpty())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    QApplication::setWindowIcon(icon);
}

bool HasImage(const QIcon& icon, const QSize& size) {
    return !icon.isNull() && !icon.pixmap(size).isNull();
}

QIcon StandardIcon(const QString& name) {
    const QMetaEnum pixmaps = QMetaEnum::fromType<QStyle::StandardPixmap>();
    bool ok = false;
    const int value = pixmaps.keyToValue(name.toLatin1().constData(), &ok);
    if (!ok) return {};
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(value));
}

// A picture box shows its icon from the theme, or the style's stand-in where the theme has none;
// an icon keeps its shape, centred in a box that is not square, where a stored picture fills it.
void ShowStoredPicture(QLabel* picture) {
    const QString theme = picture->property("themeIcon").toString();
    if (theme.isEmpty()) {
        picture->setScaledContents(true);
        return;
    }
    const QSize square(std::min(picture->width(), picture->height()),
                       std::min(picture->width(), picture->height()));
    QIcon icon = QIcon::fromTheme(theme);
    if (!HasImage(icon, square)) icon = StandardIcon(picture->property("fallbackIcon").toString());
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(icon.pixmap(square));
}

// What a .ui property cannot say is a dynamic property; this applies each of them.
void ApplyStoredExtras(QWidget* window) {
    for (QWidget* unit : window->findChildren<QWidget*>()) {
        if (auto* view = qobject_cast<ReportListView*>(unit)) view->ApplyStoredColumns();
        if (auto* list = qobject_cast<QListWidget*>(unit)) {
            const QStringList fallbacks = list->property("fallbackIcons").toStringList();
            for (int i = 0; i < list->count() && i < fallbacks.size(); ++i)
                if (!HasImage(list->item(i)->icon(), list->iconSize()))
                    list->item(i)->setIcon(StandardIcon(fallbacks[i]));
        }
        // A label shows program data and file contents, which are never markup.
        if (auto* label = qobject_cast<QLabel*>(unit)) label->setTextFormat(Qt::PlainText);
        if (auto* bar = qobject_cast<QStatusBar*>(unit)) {
            const QString line = bar->property("statusText").toString();
            if (!line.isEmpty()) {
                auto* label = new QLabel(line, bar);
                label->setTextFormat(Qt::PlainText);
                bar->addWidget(label);
            }
        }
        if (auto* browser = qobject_cast<QTextBrowser*>(unit)) {
            const QString page = browser->property("page").toString();
            if (!page.isEmpty()) browser->setSource(QUrl(u"qrc:/forms/pages/"_s + page));
        }
        if (auto* date = qobject_cast<QDateTimeEdit*>(unit)) {
            // The default range starts in 1752 and would move an older date there unseen.
            date->setDateRange(FirstBoxDate(), LastBoxDate());
            // A date box starts at today unless its layout stores a date.
            if (date->date() == QDate(2000, 1, 1)) {
                const DateTime now = GetCurrentDateTime();
                date->setDate(QDate(now.year, now.month, now.day));
            }
        }
        // Every edit box, an editable combo's included; a date box keeps its own.
        if (auto* edit = qobject_cast<QLineEdit*>(unit);
            edit && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            SetEditByteLimit(edit, edit->property("maxBytes").toInt());
        if (auto* combo = qobject_cast<QComboBox*>(unit)) {
            // A combo with a placeholder starts with nothing picked.
            if (!combo->placeholderText().isEmpty()) combo->setCurrentIndex(-1);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(unit);
            button && !HasImage(button->icon(), button->iconSize())) {
            const QIcon fallback = StandardIcon(button->property("fallbackIcon").toString());
            if (!fallback.isNull()) button->setIcon(fallback);
        }
        if (unit->property("nonVisual").toBool()) unit->hide();
        if (unit->property("unitKind").toString() == u"picture") {
            if (auto* picture = qobject_cast<QLabel*>(unit)) ShowStoredPicture(picture);
        }
    }
}

// Paints a window's stored background picture, stretched over the window, beneath its units.
class BackgroundPicture : public QObject {
public:
    BackgroundPicture(const QPixmap& picture, QWidget* window)
        : QObject(window), m_picture(picture) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            QPainter painter(window);
            painter.drawPixmap(window->rect(), m_picture);
        }
        return false;
    }

private:
    QPixmap m_picture;
};

void ApplyBackgroundPicture(QWidget* window) {
    const QString name = window->property("backgroundPicture").toString();
    if (name.isEmpty()) return;
    const QPixmap picture(u":/forms/"_s + name);
    if (picture.isNull()) return;
    window->installEventFilter(new BackgroundPicture(picture, window));
}

void ApplyBorderStyle(QWidget* window) {
    const int style = window->property("borderStyle").toInt();
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                            Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;
    if (style == 2) {
        // The small dialog windows: a fixed size, no maximise box.
        window->setFixedSize(window->size());
    } else {
        flags |= Qt::WindowMinMaxButtonsHint;
    }
    window->setWindowFlags(flags);
}

}  // namespace

QString WindowFontFamily() { return u"WenQuanYi Zen Hei Mono"_s; }

QWidget* LoadForm(const Text& window) {
    static const bool ready = (PrepareLook(), true);
    (void)ready;
    const QString path = u":/forms/"_s + ToQString(window) + u".ui"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeFault{5, "layout " + window + ": " + FromQString(file.errorString())};
    const QByteArray layout = file.readAll();
    QBuffer buffer;
    buffer.setData(layout);
    buffer.open(QIODevice::ReadOnly);
    FormBuilder builder;
    QWidget* widget = builder.load(&buffer, nullptr);
    if (widget == nullptr)
        throw RuntimeFault{5, "layout " + window + ": " + FromQString(builder.errorString())};
    widget->setProperty("windowName", ToQString(window));
    const QRect stored = StoredWindowRect(layout);
    ApplyBorderStyle(widget);
    widget->setGeometry(stored);
    ApplyStoredExtras(widget);
    ApplyBackgroundPicture(widget);
    FitUnitsToTabPages(widget);
    AnswerReturnWithDefaultButton(widget);
    return widget;
}

}  // namespace runtime_detail
