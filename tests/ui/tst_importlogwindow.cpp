#include "ui/main/ImportLogWindow.h"
#include <QPlainTextEdit>
#include <QtTest>

class TestImportLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void logWindowShowsOnlyTheLog()
    {
        TImportLogDialog log;
        TFormUpdatePricesProgressDlg *dialog = log.Dialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->PanelTop->isVisible());
        QVERIFY(!dialog->PanelBottom->isVisible());
        log.AddLine("Importing data x");
        log.AddLine("Import file read, Bytes: 2");
        QCOMPARE(dialog->findChild<QPlainTextEdit *>("MemoProgress")->toPlainText(),
                 QStringLiteral("Importing data x\nImport file read, Bytes: 2"));
    }
};

QTEST_MAIN(TestImportLogWindow)
#include "tst_importlogwindow.moc"
