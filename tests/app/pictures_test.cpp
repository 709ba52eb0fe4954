// What the small windows show besides their units' texts: pictures and local pages.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

#include <memory>
#include <vector>

#include "platform/forms/form_loader.h"
#include "platform/forms/qt_text.h"

namespace {

std::unique_ptr<QWidget> Load(const char* window) {
    return std::unique_ptr<QWidget>(runtime_detail::LoadForm(window));
}

// Each picture box and each button of the login and password windows shows an icon, also where
// the desktop's icon theme lacks it: the style's own stands in.
TEST(SmallWindowPictures, EachPictureBoxAndButtonHasItsIcon) {
    const struct {
        const char* window;
        std::vector<const char*> pictures;
        std::vector<const char*> buttons;
    } windows[] = {
        {"LoginWindow", {"图片框2", "图片框1"}, {"确定", "退出"}},
        {"PasswordWindow", {"图片框1", "图片框2", "图片框3"}, {"确定", "取消"}},
    };
    Load("LoginWindow");  // sets the program's icon theme once
    const QString desktopTheme = QIcon::themeName();
    for (const QString& theme : {desktopTheme, QStringLiteral("no-such-theme")}) {
        SCOPED_TRACE(theme.toStdString());
        QIcon::setThemeName(theme);
        for (const auto& w : windows) {
            SCOPED_TRACE(w.window);
            const auto window = Load(w.window);
            for (const char* unit : w.pictures) {
                SCOPED_TRACE(unit);
                const auto* picture = window->findChild<QLabel*>(ToQString(unit));
                ASSERT_NE(picture, nullptr);
                EXPECT_FALSE(picture->pixmap().isNull());
            }
            for (const char* unit : w.buttons) {
                SCOPED_TRACE(unit);
                const auto* button = window->findChild<QAbstractButton*>(ToQString(unit));
                ASSERT_NE(button, nullptr);
                EXPECT_FALSE(button->icon().pixmap(button->iconSize()).isNull());
            }
        }
    }
    QIcon::setThemeName(desktopTheme);
}

// The lower page's box lies partly outside the window as stored; its page keeps every line of
// text inside the part that shows.
TEST(NoticeWindowPages, EveryLineOfTextShowsWhole) {
    const auto window = Load("NoticeWindow");
    window->show();
    QApplication::processEvents();
    const QRect shown = window->rect();
    for (const char* unit : {"超文本浏览框1", "超文本浏览框2"}) {
        SCOPED_TRACE(unit);
        const auto* browser = window->findChild<QTextBrowser*>(ToQString(unit));
        ASSERT_NE(browser, nullptr);
        const QTextDocument* page = browser->document();
        ASSERT_FALSE(page->isEmpty());
        const QPoint scrolled(browser->horizontalScrollBar()->value(),
                              browser->verticalScrollBar()->value());
        int lines = 0;
        for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
            const QPointF at = page->documentLayout()->blockBoundingRect(block).topLeft();
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QRectF text = layout->lineAt(i).naturalTextRect().translated(at);
                const QRect inWindow(
                    browser->viewport()->mapTo(window.get(), text.topLeft().toPoint() - scrolled),
                    text.size().toSize());
                EXPECT_TRUE(shown.contains(inWindow))
                    << "line " << lines << " of " << block.text().toStdString() << " lies at "
                    << inWindow.x() << "," << inWindow.y() << " to " << inWindow.right() << ","
                    << inWindow.bottom();
                ++lines;
            }
        }
        EXPECT_GT(lines, 0);
    }
}

}  // namespace
