#include "platform/forms/page_fit.h"

#include <QEvent>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

namespace runtime_detail {
namespace {

constexpr char kWantedRect[] = "wantedRect";
constexpr char kFittedRect[] = "fittedRect";

// The rectangle a unit was given: the one it keeps from before its fit while it still stands
// where the fit put it, else its own, which the program has set since.
QRect WantedRect(const QWidget* unit) {
    const QVariant fitted = unit->property(kFittedRect);
    if (fitted.isValid() && fitted.toRect() == unit->geometry())
        return unit->property(kWantedRect).toRect();
    return unit->geometry();
}

// A unit that starts past the page shows nothing of itself anyway; it is left as it is.
int FittedLength(int start, int length, int room) {
    const int left = room - start;
    return left > 0 && length > left ? left : length;
}

class PageFit : public QObject {
public:
    explicit PageFit(QWidget* page) : QObject(page), m_page(page) {
        page->installEventFilter(this);
        for (QWidget* unit : Units()) unit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_fitting) return false;
        const bool sized = event->type() == QEvent::Resize;
        if (watched == m_page && sized) {
            for (QWidget* unit : Units()) Fit(unit);
        } else if (watched != m_page && (sized || event->type() == QEvent::Move)) {
            Fit(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    QList<QWidget*> Units() const {
        return m_page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }

    void Fit(QWidget* unit) {
        const QRect wanted = WantedRect(unit);
        const QRect fitted(wanted.topLeft(),
                           QSize(FittedLength(wanted.x(), wanted.width(), m_page->width()),
                                 FittedLength(wanted.y(), wanted.height(), m_page->height())));
        unit->setProperty(kWantedRect, wanted);
        unit->setProperty(kFittedRect, fitted);
        if (unit->geometry() == fitted) return;
        m_fitting = true;
        unit->setGeometry(fitted);
        m_fitting = false;
    }

    QWidget* m_page;
    bool m_fitting = false;  // the fit's own moves are no new rectangle
};

}  // namespace

void FitUnitsToTabPages(QWidget* window) {
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) new PageFit(tabs->widget(i));
}

}  // namespace runtime_detail
