// The windows' type. The stored layouts were drawn for a type whose ASCII characters are half as
// wide as a Chinese character: half an em for each GBK byte of a caption. A caption that took no
// more than that fits its box as drawn, so every stored caption is held to it; and a waybill
// number, which no caption shows, must fit the column the tracking lists give it.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form_loader.h"
#include "platform/forms/qt_text.h"
#include "platform/forms/report_list_view.h"

namespace {

const char* const kWindows[] = {
    "MainWindow",     "AddWindow",          "ModifyWindow",   "BatchAddWindow", "PrintWindow",
    "TrackingWindow", "OfficeLookupWindow", "PasswordWindow", "LoginWindow",    "NoticeWindow",
};

std::unique_ptr<QWidget> Load(const char* window) {
    return std::unique_ptr<QWidget>(runtime_detail::LoadForm(window));
}

struct Caption {
    QString unit;
    QString text;
    QFont font;
};

// Every text a window's layout stores and its units draw in the window's type.
std::vector<Caption> StoredCaptions(const QWidget& window) {
    std::vector<Caption> captions;
    for (const QWidget* unit : window.findChildren<const QWidget*>()) {
        auto add = [&](const QString& text) {
            if (!text.trimmed().isEmpty())
                captions.push_back({unit->objectName(), text, unit->font()});
        };
        if (const auto* label = qobject_cast<const QLabel*>(unit)) add(label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(unit)) add(button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(unit)) add(group->title());
        if (const auto* edit = qobject_cast<const QLineEdit*>(unit)) add(edit->text());
        if (const auto* tabs = qobject_cast<const QTabWidget*>(unit))
            for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
        if (const auto* combo = qobject_cast<const QComboBox*>(unit)) {
            add(combo->placeholderText());
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        }
        if (const auto* list = qobject_cast<const QListWidget*>(unit))
            for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
        if (const auto* table = qobject_cast<const QTableView*>(unit))
            for (int c = 0; c < table->model()->columnCount(); ++c)
                add(table->model()->headerData(c, Qt::Horizontal).toString());
    }
    return captions;
}

std::string Family() { return runtime_detail::WindowFontFamily().toStdString(); }

class WindowType : public ::testing::Test {
protected:
    void SetUp() override {
        Load("LoginWindow");  // the first window sets the type up
        ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), Family())
            << "the windows' type " << Family()
            << " is not installed: scripts/ensure-packages.sh installs its Debian package "
               "(fonts-wqy-zenhei)";
    }
};

TEST_F(WindowType, EveryStoredCaptionTakesNoMoreThanHalfAnEmPerByte) {
    int checked = 0;
    for (const char* name : kWindows) {
        SCOPED_TRACE(name);
        const auto window = Load(name);
        for (const Caption& caption : StoredCaptions(*window)) {
            SCOPED_TRACE(caption.unit.toStdString() + ": " + caption.text.toStdString());
            const QFontInfo type(caption.font);
            EXPECT_EQ(type.family().toStdString(), Family());
            const auto bytes = static_cast<int>(FromQString(caption.text).size());
            EXPECT_LE(QFontMetrics(caption.font).horizontalAdvance(caption.text),
                      bytes * type.pixelSize() / 2);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);  // the walk found the layouts' captions
}

TEST_F(WindowType, AWaybillNumberFitsTheNumberColumnOfEachTrackingList) {
    const auto window = Load("TrackingWindow");
    for (const char* name : {"超级列表框2", "超级列表框1", "超级列表框3"}) {
        SCOPED_TRACE(name);
        auto* list = window->findChild<ReportListView*>(ToQString(name));
        ASSERT_NE(list, nullptr);
        ReportListModel& rows = list->model();
        const int row = rows.AppendRow();
        rows.SetCell(row, 0, "QL240301002");
        rows.Flush();
        ASSERT_EQ(list->columnWidth(0), 80);
        // What the cells ask for to show their texts whole, margins included.
        const QAbstractItemView& view = *list;
        EXPECT_LE(view.sizeHintForColumn(0), list->columnWidth(0));
    }
}

}  // namespace
