// The three small windows: the arena's challenge, the message of the day and the about box.
#include "ui/frmAbout.h"
#include "ui/frmArena.h"
#include "ui/frmMOTD.h"

#include "RecordingUi.h"
#include "WindowsFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veyra {
namespace {

// The context's connection writes into a RecordingSocket and its ui records message boxes, so the
// tests read what was sent and shown from socket.sent and ui.messageBoxes.
struct ArenaWindowTest : ::testing::Test {
    test::RecordingUi ui;
    test::RecordingSocket socket;
    Connection connection;
    ProtocolContext context;
    std::unique_ptr<ArenaWindow> arena;

    void SetUp() override
    {
        connection.Socket = &socket;
        context.connection = &connection;
        context.ui = &ui;
        arena = std::make_unique<ArenaWindow>(context, nullptr);
    }
    // Unloading and then deleting the closed windows removes the form each test made before the
    // next test starts.
    void TearDown() override
    {
        arena->Unload();
        test::DeleteClosedWindows();
    }
};

TEST_F(ArenaWindowTest, ChallengeWithoutASelectionShowsTheMessageAndSendsNothing)
{
    arena->AddName("Ann");
    arena->Show();
    frmArena* form = arena->Form();
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(ui.messageBoxes, (std::vector<std::string>{"You must select someone to challenge to a duel first."}));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(arena->Form(), form) << "the window stays open";
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ArenaWindowTest, TheThirdEntrySendsPosition3AndClosesTheWindow)
{
    for (const char* name : {"Ann", "Bo", "Cy", "Bo"})
        arena->AddName(name);
    arena->Show();
    frmArena* form = arena->Form();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("The Arena"));
    ASSERT_EQ(form->UserList->count(), 4) << "the same name twice gives two entries";
    form->UserList->setCurrentRow(2);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(socket.sent, (std::vector<std::string>{"(CU 3"}));
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(arena->Form(), nullptr);

    // The click closed the form; once closed windows are deleted, Show has to build a new form,
    // and that form starts with an empty list.
    test::DeleteClosedWindows();
    arena->Show();
    EXPECT_EQ(arena->Form()->UserList->count(), 0) << "the next opening starts with an empty list";
}

TEST_F(ArenaWindowTest, NamesArrivingBeforeTheOpeningAreKeptAndShownAsPlainText)
{
    // A name arriving first already creates the form, but keeps it hidden until Show.
    arena->AddName("<b>Ann</b>");
    ASSERT_NE(arena->Form(), nullptr);
    EXPECT_FALSE(arena->Form()->isVisible());
    arena->Show();
    arena->AddName("Bo");
    arena->Show(); // a second opening message does not clear the list
    ASSERT_EQ(arena->Form()->UserList->count(), 2);
    EXPECT_EQ(arena->Form()->UserList->item(0)->text().toStdString(), "<b>Ann</b>");
}

// Collects the text of each block in document order, one entry per line, empty lines included.
std::vector<QString> Lines(const QTextEdit* box)
{
    std::vector<QString> lines;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text());
    return lines;
}

TEST(MotdWindowTest, TwoMessagesGiveAnEmptyFirstLineAndThenBothLines)
{
    std::string motdText;
    // MotdWindow keeps a reference to motdText, so text appended after construction is shown at
    // Show. Both additions start with "\r\n", so the text begins with a line break: an empty first
    // line, then the two lines.
    MotdWindow motd(motdText, nullptr);
    motdText += "\r\nWelcome to <b>Veyra</b>";
    motdText += "\r\nBe kind";
    motd.Show();
    frmMOTD* form = motd.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Message of the Day"));
    EXPECT_EQ(Lines(form->MOTDtxt), (std::vector<QString>{"", "Welcome to <b>Veyra</b>", "Be kind"}));
    for (QTextBlock b = form->MOTDtxt->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(form->MOTDtxt->isReadOnly());

    motdText += "\r\nA third";
    // Refresh reads the referenced text again, so the third line appended after Show appears.
    motd.Refresh();
    EXPECT_EQ(Lines(form->MOTDtxt).back(), QStringLiteral("A third"));

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(motd.Form(), nullptr);
    test::DeleteClosedWindows();
    motd.Show();
    // The count is 4: the empty first line plus the three appended lines.
    EXPECT_EQ(Lines(motd.Form()->MOTDtxt).size(), 4u) << "opened again from the menu, the same text";
    motd.Unload();
    test::DeleteClosedWindows();
}

TEST(AboutWindowTest, OkEnterAndEscapeEachCloseIt)
{
    QPointer<frmAbout> about;
    // Opens or reuses the box through ShowAbout and applies one action. It is true only if the box
    // was hidden and the QPointer is null after deleting closed windows, which means the box was
    // actually deleted.
    const auto closes = [&](const std::function<void(frmAbout&)>& action) {
        frmAbout* box = ShowAbout(about, nullptr);
        EXPECT_TRUE(box->isVisible());
        action(*box);
        const bool closed = !box->isVisible();
        test::DeleteClosedWindows();
        return closed && about.isNull();
    };
    EXPECT_TRUE(closes([](frmAbout& box) { QTest::mouseClick(box.cmdOK, Qt::LeftButton); }));
    EXPECT_TRUE(closes([](frmAbout& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    EXPECT_TRUE(closes([](frmAbout& box) {
        box.Text1->setFocus();
        QTest::keyClick(box.Text1, Qt::Key_Return);
    }));
}

TEST(AboutWindowTest, CreditsTheCrewAndNamesTheProjectsSite)
{
    QPointer<frmAbout> about;
    frmAbout* box = ShowAbout(about, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Veyra"));
    EXPECT_EQ(box->size(), QSize(469, 263));
    EXPECT_TRUE(box->Text1->toPlainText().contains(QStringLiteral("The Veyra developers")));
    EXPECT_TRUE(box->Text1->isReadOnly());
    EXPECT_TRUE(box->Text2->isReadOnly());
    EXPECT_TRUE(box->Text2->text().startsWith(QStringLiteral("Veyra")));
    EXPECT_EQ(box->Label1->text(), QStringLiteral("Veyra Crew"));
    EXPECT_EQ(ShowAbout(about, nullptr), box) << "an open box is reused";
    box->close();
    test::DeleteClosedWindows();
}

TEST(FloatingWindows, OpenCentredOverTheMainWindow)
{
    // Away from the screen's corner, where a window manager would otherwise put them.
    QWidget owner;
    owner.setGeometry(120, 90, 793, 551);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ProtocolContext context;
    ArenaWindow arena(context, &owner);
    const std::string motdText = "welcome"; // the window keeps a reference to the text, as to the client's
    MotdWindow motd(motdText, &owner);
    QPointer<frmAbout> about;
    const std::pair<const char*, std::function<QWidget*()>> cases[] = {
        {"arena", [&]() -> QWidget* { arena.Show(); return arena.Form(); }},
        {"message of the day", [&]() -> QWidget* { motd.Show(); return motd.Form(); }},
        {"about", [&]() -> QWidget* { return ShowAbout(about, &owner); }},
    };
    for (const auto& [name, open] : cases) {
        QWidget* window = open();
        ASSERT_NE(window, nullptr) << name;
        // frameGeometry includes the window frame, so the window and its owner are compared as
        // they appear on screen.
        const QPoint offset = window->frameGeometry().center() - owner.frameGeometry().center();
        // Within the pixel that halving an even width leaves open.
        EXPECT_LE(std::abs(offset.x()), 1) << name << " is off by " << offset.x();
        EXPECT_LE(std::abs(offset.y()), 1) << name << " is off by " << offset.y();
        // Each window is closed before the next is opened, and all three are deleted together
        // after the loop.
        window->close();
    }
    test::DeleteClosedWindows();
}

} // namespace
} // namespace veyra
