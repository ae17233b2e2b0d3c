// A real window on real files in a temporary directory, its dialogs answered
// by the test.
#pragma once

#include "app/frm_Kelmor.h"
#include "app/window_dialogs.h"
#include "platform/ui/file_list_box.h"
#include "tests/support/temp_dir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <new>

namespace kelmorite::app {

struct AnsweringDialogs : WindowDialogs {
    std::vector<std::string> errors;
    std::vector<DialogDescription> dialogs;
    std::deque<DialogButton> answers;  // then the cancel button
    bool outOfMemory = false;          // showing an error fails as with no memory left
    void showError(const std::string& message) override
    {
        if (outOfMemory) throw std::bad_alloc();
        errors.push_back(message);
    }
    DialogButton show(const DialogDescription& dialog) override
    {
        dialogs.push_back(dialog);
        if (answers.empty()) return dialog.cancelButton;
        const DialogButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct WindowTest : ::testing::Test {
    test::TempDir dir;
    std::string settings = dir.file("Kelmor.ini");
    bool perUserSettings = false;  // the settings file's directory is made on the first close
    AnsweringDialogs dialogs;
    std::vector<int> waits;
    std::unique_ptr<TfrmKelmor> window;

    void open()
    {
        DeletionSystem deletion = DeletionSystem::real();
        deletion.wait = [this](int ms) { waits.push_back(ms); };
        window = std::make_unique<TfrmKelmor>(TfrmKelmor::Setup{settings, &dialogs, deletion, perUserSettings});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static void clickItem(ui::FileListBox* list, const QString& name)
    {
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, -1,
                                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->scrollTo(found[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found[0]).center());
    }

    // The names a file list shows, as it shows them.
    static QStringList names(const ui::FileListBox* list)
    {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row) out << list->model()->index(row, 0).data().toString();
        return out;
    }
};

}  // namespace kelmorite::app
