// The message boxes, inspected without showing them, and answered by keys.
#include "app/window_dialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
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

TEST(WindowDialogs, AMessageShowsEveryByteOfItsPathsReadably)
{
    // Paths in messages may hold any bytes; only the line breaks the program
    // puts between a message and its reason stay breaks.
    struct Case {
        std::string message;
        QString shown;
    };
    for (const Case& c : {
             Case{"Cannot open file \"/p/a\xff\xfe.bmp\"", "Cannot open file \"/p/a\\xFF\\xFE.bmp\""},
             Case{"Unable to write to /p/\xe2\x80\xaeini.Kelmor", "Unable to write to /p/\\u{202E}ini.Kelmor."},
             Case{"Cannot open file \"/p/a\nb\tc\x1b\x7f\xc2\x85.bmp\"",
                  "Cannot open file \"/p/a\nb\\tc\\x1B\\x7F\\u{0085}.bmp\""},
             Case{"System Error.  Code: 5.\nInput/output error", "System Error.  Code: 5.\nInput/output error."},
             Case{"A \"C:\\p\" caf\xc3\xa9 \xf0\x9f\x96\xbc",
                  QString::fromUtf8("A \"C:\\p\" caf\xc3\xa9 \xf0\x9f\x96\xbc.")},
         }) {
        const auto box = makeErrorBox(c.message);
        EXPECT_EQ(box->text(), c.shown) << c.message;
        EXPECT_FALSE(box->text().contains(QChar::ReplacementCharacter)) << c.message;
    }
    // The deletion dialogs name their file the same way.
    EXPECT_EQ(makeDialog(confirmationDialog("/p/a\xff\r.bmp"))->text(), "Are You Sure To Delete ?\r\n/p/a\\xFF\\r.bmp");
}

// A name of 259 bytes without a blank: the box wraps it inside its edge at
// each display scale (the test runs again at scale 2).
TEST(WindowDialogs, ALongUnbrokenNameWrapsInsideTheErrorBox)
{
    const std::string path = "/tmp/" + std::string(250, 'W') + ".bmp";
    ASSERT_EQ(path.size(), 259u);
    for (const std::string& message : {"Cannot create file \"" + path + "\". Permission denied", path,
                                       "Cannot open file \"/" + std::string(240, 'i') + "/" + path + "\""}) {
        const auto box = makeErrorBox(message);
        EXPECT_EQ(box->text(), QString::fromStdString(errorBoxText(message)));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        // Centred on the screen at the width it settles at when shown.
        const QPoint offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        EXPECT_LE(std::abs(offCentre.x()), 10) << box->frameGeometry().x() << " " << box->frameGeometry().width();
        // Every line as laid out lies within the label, the label within the box.
        const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().right(), box->rect().right());
        const auto* document = label->findChild<QTextDocument*>();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->toPlainText(), box->text());
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (int i = 0; i < block.layout()->lineCount(); ++i, ++lines) {
                const QTextLine line = block.layout()->lineAt(i);
                EXPECT_LE(line.x() + line.naturalTextWidth(), label->contentsRect().width()) << "line " << lines;
                EXPECT_LE(line.y() + line.height(), label->contentsRect().height() + 1) << "line " << lines;
            }
        EXPECT_GE(lines, 2);
        box->hide();
    }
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
