/*
 * Tests the restore-from-backup dialog against a test database and its backup folder. With no
 * backup copy the history list is empty and Restore is off. The data-driven test takes one backup,
 * changes the database, clicks Restore and checks that the scripted answer to the overwrite
 * warning decides whether the database file becomes the copy or stays as changed.
 */
#include "TestDatabase.h"
#include "store/Backup.h"
#include "ui/store/DataRestoreDlg.h"
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestRestoreDlg : public QObject
{
    Q_OBJECT

    static QByteArray Read(const QString &APath)
    {
        // A path that cannot be opened gives an empty array instead of failing, so the tests
        // compare file contents only.
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void emptyFolderDisablesRestore()
    {
        // No backup has been taken for this database, so the dialog lists nothing.
        TTestDatabase db;
        TFormRestoreFromBackup form;
        form.show();
        auto *list = form.findChild<QListWidget *>("ListBoxFileHistory");
        auto *restore = form.findChild<QPushButton *>("ButtonRestore");
        QVERIFY(list && restore);
        QCOMPARE(list->count(), 0);
        QVERIFY(!restore->isEnabled());
    }

    void answerDecides_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("restored");
        // Each row gives the answer to the overwrite warning and whether the file should then
        // match the backup.
        QTest::newRow("yes restores") << int(mrYes) << true;
        QTest::newRow("cancel leaves all as it was") << int(mrCancel) << false;
    }
    void answerDecides()
    {
        QFETCH(int, answer);
        QFETCH(bool, restored);
        TTestDatabase db;
        db.OpenAll();
        // The copy ~0 is taken before the insert, so the backup and the live file differ
        // afterwards.
        BackupDatabase();
        db.Exec("INSERT INTO EXCHANGES (YAHOO) VALUES ('NEW')");
        // Kept to prove that a cancelled restore leaves the changed file byte for byte as it was.
        const QByteArray changed = Read(db.DatabasePath());
        TScriptedMessages messages;
        messages.Answers << answer;
        TFormRestoreFromBackup form;
        form.show();
        auto *list = form.findChild<QListWidget *>("ListBoxFileHistory");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(form.findChild<QPushButton *>("ButtonRestore")->isEnabled());
        QTest::mouseClick(form.findChild<QPushButton *>("ButtonRestore"), Qt::LeftButton);
        // The dialog closes with the answer as its result code, 2 different outcomes for the two
        // rows.
        QCOMPARE(form.result(), answer);
        QCOMPARE(messages.Shown.size(), 1);
        QVERIFY(messages.Shown[0].startsWith("WARNING: This will overwrite your current data. Confirm restore your data from "));
        // A restore leaves the connection closed; a cancel keeps it connected with its tables
        // open.
        QCOMPARE(db.Module().FDConnection1->Connected(), !restored);
        if (restored) {
            QCOMPARE(Read(db.DatabasePath()), Read(BackupFolder() + "/PORTFOLIO.FDB~0"));
        } else {
            QVERIFY(db.Module().FDTablePORTFOLIOS->Active());
            QCOMPARE(Read(db.DatabasePath()), changed);
        }
    }
};

QTEST_MAIN(TestRestoreDlg)
#include "tst_restoredlg.moc"
