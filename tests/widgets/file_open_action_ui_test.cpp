#include "widgets/file_open_action.h"

#include <gtest/gtest.h>

#include <QFileDialog>

namespace {

// The dialog is made on first use and kept; saving must reach it either way.
TEST(FileOpenActionTest, SavingReachesADialogMadeBeforeOrAfter) {
    FileOpenAction early("Save table...", "Translation tables (*.txt)", "txt");
    early.setSaving(true);
    EXPECT_EQ(early.dialog()->acceptMode(), QFileDialog::AcceptSave);

    FileOpenAction late("Save table...", "Translation tables (*.txt)", "txt");
    EXPECT_EQ(late.dialog()->acceptMode(), QFileDialog::AcceptOpen);
    late.setSaving(true);
    EXPECT_EQ(late.dialog()->acceptMode(), QFileDialog::AcceptSave);
    late.setSaving(false);
    EXPECT_EQ(late.dialog()->acceptMode(), QFileDialog::AcceptOpen);
}

}  // namespace
