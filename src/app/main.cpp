#include "accounting/CurrencyRules.h"
#include "accounting/PositionRules.h"
#include "base/MessageService.h"
#include "marketdata/QuoteGrabberBase.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "store/DataModule.h"
#include "store/StartUp.h"
#include "ui/base/BusyInputGuard.h"
#include "ui/base/Look.h"
#include "ui/base/MessageBoxes.h"
#include "ui/base/UiHelpers.h"
#include "ui/main/ImportLogWindow.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormOptions.h"
#include <QApplication>
#include <QTimer>
#include <cstdio>

// The composition root: the objects the program shares are built here, in this order, and handed
// down. The few global accessors that remain (Messages(), DataFolder, DataModulePortfolo,
// MainFormWidget(), the accounting rules' currency conversions) are set here and nowhere else;
// the in-memory preferences (Preferences()) are read from the settings once the window has opened
// the database.
int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivoPortfolio"));

    // SIGTERM, SIGINT and SIGHUP close the program as Ctrl+Q does, once the window is there.
    TTerminationSignals terminationSignals;
    ApplyApplicationLook();

    // Every question and message box, and the legacy import's log window.
    TWidgetMessages messages;
    SetMessageService(&messages);
    InstallImportLogWindow();

    // A signal before the window exists ends the start (it can only arrive while a question waits).
    bool terminated = false;
    auto early = QObject::connect(&terminationSignals, &TTerminationSignals::TerminationRequested, &app, [&terminated] {
        terminated = true;
        RejectModalWindows();
    });

    // A second start shows the running instance's window and ends; an instance that does not
    // answer is named, and the user may start anyway.
    TSingleInstance instance(QStringLiteral("KivoPortfolio"));
    switch (instance.Start()) {
    case TSingleInstance::TRole::HandedOver:
        return 0;
    case TSingleInstance::TRole::NotAnswering:
        if (Messages().MessageDlg(QStringLiteral("Kivo Investment Portfolio Manager is already running but does not "
                                                 "answer. Start another one anyway?"),
                                  TMsgDlgType::Warning, mbYes | mbNo) != mrYes
            || terminated)
            return 0;
        instance.StartAnyway();
        break;
    case TSingleInstance::TRole::Running:
        break;
    }

    // The data folder beside the program's folder, and the data module on it with the accounting
    // rules on its cursors. The data module outlives the window, whose grids show its cursors.
    DataFolder = DataFolderOf(QCoreApplication::applicationDirPath());
    TDataModulePortfolo dataModule(DataFolder);
    DataModulePortfolo = &dataModule;
    InstallPositionRules(dataModule);
    // The database library puts its own handlers in when it first opens a database.
    QObject::connect(dataModule.FDConnection1, &TConnection::Opened, &terminationSignals, &TTerminationSignals::Install);

    // The main window with its quote books; the accounting rules convert currencies with the
    // positions' book, and one-off dialogs belong to the window.
    TMainWindow form(dataModule);
    InstallCurrencyConversions(form.QuoteGrabber->CurrencyConverter());
    SetMainFormWidget(&form);
    CreateFormOptions(form);

    QObject::connect(&instance, &TSingleInstance::ShowRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    QObject::disconnect(early);
    QObject::connect(&terminationSignals, &TTerminationSignals::TerminationRequested, &form, [&form] { form.close(); });
    form.show();
    // For the start-up benchmark: the show handler has run (totals computed); say so once the
    // window has had its first turn of the event loop, then end.
    if (qEnvironmentVariableIsSet("KIVO_EXIT_AFTER_STARTUP"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("KIVO_STARTUP_COMPLETE\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    return app.exec();
}
