// The message boxes, inspected without showing them, and answered by keys.
#include "app/window_dialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace kelmorite::app {
namespace {

QStringList captions(const QMessageBox& box)
{
    QStringList out;
    for (auto* button : box.buttons()) out << button->text();
    return out;
}

TEST(WindowDialogs, TheErrorBoxAddsAFullStopAfterALetterDigitOrBackslash)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    for (const auto& c :
         {Case{"Bitmap image is not valid", "Bitmap image is not valid."}, Case{"Code: 12", "Code: 12."},
          Case{"C:\\", "C:\\."}, Case{"File Delete Denied.", "File Delete Denied."},
          Case{"a \"quoted\"", "a \"quoted\""}, Case{"(x)", "(x)"}, Case{"", ""}})
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;
    const auto box = makeErrorBox("Stream read error");
    EXPECT_EQ(box->windowTitle(), "Kelmorite");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), "Stream read error.");
    EXPECT_EQ(captions(*box), QStringList{"OK"});
}

TEST(WindowDialogs, TheConfirmationIsBuiltAsDescribedAndAnsweredByKeys)
{
    const DialogDescription described = confirmationDialog("/p/a.bmp");
    const auto box = makeDialog(described);
    EXPECT_EQ(box->windowTitle(), "Confirm");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), "Are You Sure To Delete ?\r\n/p/a.bmp");
    EXPECT_EQ(captions(*box), (QStringList{"&Yes", "&No"}));
    EXPECT_EQ(box->defaultButton()->text(), "&Yes");
    EXPECT_EQ(box->escapeButton()->text(), "&No");

    struct Case {
        Qt::Key key;
        DialogButton answer;
    };
    for (const auto& c : {Case{Qt::Key_Return, DialogButton::Yes}, Case{Qt::Key_Escape, DialogButton::No}}) {
        const auto asked = makeDialog(described);
        asked->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(asked.get()));
        QTest::keyClick(asked.get(), c.key);
        EXPECT_EQ(answerOf(*asked, described), c.answer);
    }
    const auto closed = makeDialog(described);  // closed without any button: the cancel answer
    EXPECT_EQ(answerOf(*closed, described), DialogButton::No);
}

TEST(WindowDialogs, TheDeleteFailureHasOneOkButton)
{
    const auto box = makeDialog(deleteDeniedDialog("/p/a.bmp"));
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), "File Delete Denied.\r\n/p/a.bmp");
    EXPECT_EQ(captions(*box), QStringList{"OK"});
}

TEST(WindowDialogs, ABoxBelongsToTheWindowIsCentredOnTheScreenAndCentresItsButtons)
{
    QWidget window;
    window.setGeometry(0, 0, 300, 200);  // off the screen's centre
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const DialogDescription& dialog : {confirmationDialog("/p/a.bmp"), deleteDeniedDialog("/p/a.bmp")}) {
        const auto box = makeDialog(dialog, &window);
        EXPECT_EQ(box->parentWidget(), &window) << dialog.title;
        EXPECT_TRUE(box->isWindow());
        const auto* row = box->findChild<QDialogButtonBox*>();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->centerButtons());
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        // Centred before it shows; the box settles its size by a few pixels
        // when shown, while the window's centre is hundreds of pixels away.
        const QPoint offCentre = box->frameGeometry().center() - window.screen()->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 10) << dialog.title << " is not centred on the screen";
        // The buttons' row is centred below the text.
        const QRect buttons = box->buttons().front()->geometry().united(box->buttons().back()->geometry());
        const QPoint rowCentre = row->mapTo(box.get(), buttons.center());
        EXPECT_LE(std::abs(rowCentre.x() - box->width() / 2), 2) << dialog.title;
        box->hide();
    }
    const auto error = makeErrorBox("Stream read error", &window);
    EXPECT_EQ(error->parentWidget(), &window);
}

}  // namespace
}  // namespace kelmorite::app
