#include "TestDatabase.h"
#include "ui/store/CursorModel.h"
#include "ui/base/UiHelpers.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
class TCancelDialog : public QDialog
{
public:
    explicit TCancelDialog(QWidget *AOwner) : QDialog(AOwner)
    {
        QTimer::singleShot(0, this, [this] { reject(); });
    }
};
class TYesDialog : public QDialog
{
public:
    explicit TYesDialog(QWidget *AOwner) : QDialog(AOwner)
    {
        QTimer::singleShot(0, this, [this] { done(mrYes); });
    }
};
} // namespace

class TestCursorModel : public QObject
{
    Q_OBJECT
private slots:
    void viewAndCursorShareTheCurrentRow()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TTestDatabase db;
        db.OpenAll();
        TTableCursor &p = *db.Module().FDTablePORTFOLIOS;
        for (const char *name : { "One", "Two", "Three" }) {
            p.Append();
            p.FieldByName("PORTFOLIO_NAME").SetAsString(name);
            p.FieldByName("MARKET_VALUE").SetAsFloat(-1234.5);
            p.Post();
        }
        QTableView view;
        TCursorModel model(&p, { TGridColumn("PORTFOLIO_NAME", QString(), -1, false), TGridColumn("MARKET_VALUE") });
        model.BindView(&view);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Portfolio name"));
        // A number column's caption is right-aligned like its numbers; a text column's is not.
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("-1,234.50"));
        QCOMPARE(view.currentIndex().row(), 2);   // the last posted row is current

        view.setCurrentIndex(model.index(0, 0));
        QCOMPARE(p.FieldByName("PORTFOLIO_NAME").AsString(), QStringLiteral("One"));
        p.Last();
        QCOMPARE(view.currentIndex().row(), 2);

        // Editing a cell posts through the cursor; the row moves nowhere in ID order.
        QVERIFY(model.setData(model.index(1, 0), QStringLiteral("Renamed")));
        QCOMPARE(db.Scalar("SELECT PORTFOLIO_NAME FROM PORTFOLIOS WHERE ID = 2").toString(), QStringLiteral("Renamed"));
        QCOMPARE(p.CurrentRow(), 1);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));

        // A refused value is reported, not posted.
        TScriptedMessages messages;
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("abc")));
        QCOMPARE(messages.Shown.size(), 1);
        QCOMPARE(p.State(), TDataSetState::Browse);
    }

    void showFormModalResults()
    {
        QWidget owner;
        SetMainFormWidget(&owner);
        QCOMPARE(ShowFormModal<TCancelDialog>(), int(mrCancel));
        QCOMPARE(ShowFormModal<TYesDialog>(), int(mrYes));
    }
};

QTEST_MAIN(TestCursorModel)
#include "tst_cursormodel.moc"
