/*
 * Tests the add-URL dialog on its own, then the five link commands bound to QActions over the URL
 * rows of a position. Each test starts from a new test database holding one portfolio and one
 * position, VOD.L. The commands test inserts link rows by SQL, opens every table, then locates a
 * row in the URL table before triggering each action, since the commands act on the current row.
 * Shown messages, opened addresses and modal dialogs are captured or scripted by helpers, so no
 * browser or user is needed.
 */
#include "ModalDriver.h"
#include "OpenedUrls.h"
#include "TestDatabase.h"
#include "ui/portfolio/AddURLDlg.h"
#include "ui/portfolio/ResearchLinkCommands.h"
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

// The link dialog and the link commands of the positions.
class TestResearchLinkCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;

    // Adds a link under VOD.L, the symbol of the position made in init; positionCommands calls
    // this before OpenAll so the opened URL table already holds the rows.
    void Link(const char *ADescription, const QString &AURL)
    {
        FDb->Exec(QStringLiteral("INSERT INTO URLS VALUES ('VOD.L', '%1', '%2')").arg(QLatin1String(ADescription), AURL));
    }

private slots:
    // Runs before every test, so each test gets a fresh database with exactly this portfolio and
    // position.
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'Home', 'GBP')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY) VALUES (1, 'VOD.L', 'Vodafone', 10)");
    }
    // Drops the database after every test so no rows carry over.
    void cleanup() { FDb.reset(); }

    void dialogRules()
    {
        TFormAddURL dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // OK starts off because the description box is still empty.
        QVERIFY(!dialog.ButtonOK->isEnabled());
        QCOMPARE(QApplication::focusWidget(), dialog.ComboBoxDescription);
        // The design-time "http://" makes way for the address; anything else is selected whole.
        QCOMPARE(dialog.URL(), QStringLiteral("http://"));
        dialog.EditURL->setFocus();
        QCOMPARE(dialog.URL(), QString());
        dialog.ComboBoxDescription->setEditText("   ");
        QVERIFY(!dialog.ButtonOK->isEnabled());
        // The clipboard holds a full address and the box holds other text, so the paste must
        // replace the whole box, not insert into it.
        QGuiApplication::clipboard()->setText("https://broker.example/vod");
        dialog.EditURL->setText("old");
        dialog.ButtonPaste->click();
        QCOMPARE(dialog.URL(), QStringLiteral("https://broker.example/vod"));
        QVERIFY(dialog.ButtonOK->isEnabled());   // blanks count as a description
        // Leaving and re-entering the address box should select all of its text; QTRY_COMPARE
        // retries because the selection may follow the focus change later.
        dialog.ComboBoxDescription->setFocus();
        dialog.EditURL->setFocus();
        QTRY_COMPARE(dialog.EditURL->selectedText(), dialog.URL());
        // Unlike the three blanks above, an empty description turns OK off again.
        dialog.ComboBoxDescription->setEditText("");
        QVERIFY(!dialog.ButtonOK->isEnabled());
        dialog.reject();
    }

    void positionCommands()
    {
        // The temporary file gives a real local path, which the open command passes on as a
        // local-file URL, as the comparison below shows.
        QTemporaryFile report;
        QVERIFY(report.open());
        Link("Annual report", report.fileName());
        // A Windows drive path is neither http, https nor a local file here, so opening it is
        // refused with the message checked below.
        Link("Legacy", "C:\\Reports\\vod.pdf");
        Link("Web", "https://vodafone.example");
        FDb->OpenAll();
        TDataModulePortfolo &m = FDb->Module();
        TScriptedMessages messages;
        TOpenedUrls opened;
        TFormAddURL dialog;
        // The commands work on the position and URL tables, and add and edit reuse this one
        // dialog.
        TResearchLinkCommands commands(m.FDTablePOSITIONS, m.FDTablePOSITIONURLS, &dialog);
        QAction add("Add URL..."), edit("Edit URL..."), remove("Delete URL"), open("Open URL in browser..."), copy("Copy URL to Clipboard");
        commands.Bind(&add, &edit, &remove, &open, &copy);

        // Moves the URL table's cursor to the row with this description; every command acts on
        // that row.
        auto at = [&](const char *ADescription) { QVERIFY(m.FDTablePOSITIONURLS->Locate("DESCRIPTION", ADescription)); };
        at("Annual report");
        open.trigger();
        at("Web");
        open.trigger();
        // Both accepted opens are recorded in trigger order, the file path converted with
        // QUrl::fromLocalFile.
        QCOMPARE(opened.Urls, (QStringList{ QUrl::fromLocalFile(report.fileName()).toString(), "https://vodafone.example" }));
        at("Legacy");
        open.trigger();
        QCOMPARE(messages.Shown, QStringList{ "Only web addresses (http or https) and local files can be opened: C:\\Reports\\vod.pdf" });
        // The refused open recorded nothing, so the count stays at two.
        QCOMPARE(opened.Urls.size(), 2);

        at("Web");
        copy.trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://vodafone.example"));

        // An address that may not be kept is refused in the dialog.
        messages.Shown.clear();
        // The script runs once add.trigger() shows the dialog modally: an address without a scheme
        // keeps the dialog open and shows one message, and the https address then closes it.
        WhenModal<TFormAddURL>([](TFormAddURL *ADialog) {
            ADialog->ComboBoxDescription->setEditText("Company web site");
            ADialog->EditURL->setText("www.vodafone.example");
            ADialog->ButtonOK->click();
            QVERIFY(ADialog->isVisible());
            ADialog->EditURL->setText("https://www.vodafone.example");
            ADialog->ButtonOK->click();
        });
        add.trigger();
        QCOMPARE(messages.Shown.size(), 1);
        QVERIFY(messages.Shown.first().startsWith("Please enter a full web address"));
        // Three seeded links plus the new one gives four, and the cursor is left on the new row,
        // so remove deletes it and the count returns to three.
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM URLS").toInt(), 4);
        QCOMPARE(m.FDTablePOSITIONURLS->FieldByName("DESCRIPTION").AsString(), QStringLiteral("Company web site"));
        remove.trigger();
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM URLS").toInt(), 3);

        // Cancelled: nothing changes.
        WhenModal<TFormAddURL>([](TFormAddURL *ADialog) { ADialog->ButtonCancel->click(); });
        // Edit opens the same dialog, and Cancel leaves the count at three.
        edit.trigger();
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM URLS").toInt(), 3);
    }
};

QTEST_MAIN(TestResearchLinkCommands)
#include "tst_researchlinkcommands.moc"
