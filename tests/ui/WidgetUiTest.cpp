/*
 * Checks that WidgetUi hands server text to Qt as plain text: the message box uses plain format
 * and the title Veyra. Chat lines and map names reach the main window unchanged, and chat is
 * dropped while no main window is set.
 */
#include "ui/WidgetUi.h"

#include "ui/FrmMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(WidgetUi, MessageBoxesShowServerTextLiterally)
{
    WidgetUi ui;
    QString shownText;
    QString title;
    Qt::TextFormat format = Qt::RichText;
    // ShowMessageBox blocks in the modal box's event loop, so a zero-delay timer reads the box and
    // accepts it from inside that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        title = box->windowTitle();
        format = box->textFormat();
        box->accept();
    });
    ui.ShowMessageBox("<b>Welcome</b> <img src=x> &lt;");
    EXPECT_EQ(shownText, "<b>Welcome</b> <img src=x> &lt;");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, "Veyra");
}

TEST(WidgetUi, ChatAndMapNameReachTheMainWindow)
{
    FrmMain window(FrmMainContext{});
    WidgetUi ui;
    ui.AppendChatLine("lost", 1, 2, 3, false); // no main window yet: nothing happens
    ui.main = &window;
    ui.AppendChatLine("<a href=x>link</a>", 1, 2, 3, false);
    ui.SetMapName("<h1>Big</h1>");
    EXPECT_EQ(window.RecTxt->document()->lastBlock().text(), "<a href=x>link</a>");
    // The count is 2: the document's initial block plus the one appended chat line, because the
    // line sent before main was set added nothing.
    EXPECT_EQ(window.RecTxt->document()->blockCount(), 2);
    EXPECT_EQ(window.MapLbl->text(), "<h1>Big</h1>");
    ui.ShowMainWindow();
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace veyra
