#pragma once
#include "TestDatabase.h"
#include "ui/main/MainForm.h"
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TFakeHttpServer;

// The main window on AModule, put together as the program's composition root puts it: the
// accounting rules convert currencies with its positions' quote book and one-off dialogs belong
// to it. The options dialog is left to the test (CreateFormOptions), as its questions need answers.
std::unique_ptr<TMainWindow> NewMainWindow(TDataModulePortfolo &AModule);

// A start with no portfolio opens the portfolio editor modally: while started, this answers it
// with Cancel.
class TPortfolioEditorCanceller
{
public:
    TPortfolioEditorCanceller();
    void Start() { FTimer.start(10); }
    void Stop() { FTimer.stop(); }

private:
    QTimer FTimer;
};

// A test program of the main window on the test database FDb (made by the test, usually in init()).
class TMainWindowTest : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<TTestDatabase> FDb;

    // A settings row written straight into the database, before the window reads it.
    void Setting(const QString &ASection, const QString &AItem, const QString &AValue);
    // The stored value of a settings row; "<none>" when there is no row.
    QString StoredSetting(const QString &ASection, const QString &AItem);
    // A new main window, started up on FDb by showing it; ABeforeShow finishes it first.
    std::unique_ptr<TMainWindow> Show(const std::function<void(TMainWindow &)> &ABeforeShow = {});
};

// Settings under which a main window starts without reaching outside: the rate service is ARates
// (answering for GBP), the index and quote pages are ANowhere (where nothing listens), and the
// local currency is GBP.
void UseStandInServices(TTestDatabase &ADb, TFakeHttpServer &ARates, const QString &ANowhere);
