#include "store/DataModule.h"
#include "store/ErrorReport.h"
#include "ui/CursorModel.h"
#include "ui/MessageBoxes.h"
#include "ui/UiHelpers.h"
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTableView>

// Data folder: the program's folder with its last eight characters removed, plus "data/".
static QString DataFolderOf(const QString &AProgramFolder)
{
    QString folder = QDir::toNativeSeparators(AProgramFolder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder.left(qMax(0, folder.size() - 8)) + QStringLiteral("data") + QDir::separator();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivoPortfolio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kivo Investment Portfolio Manager"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    TWidgetMessages messages;
    SetMessageService(&messages);

    DataFolder = DataFolderOf(QCoreApplication::applicationDirPath());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kivo Investment Portfolio Manager"));
    SetMainFormWidget(&window);
    TDataModulePortfolo dataModule(DataFolder);
    DataModulePortfolo = &dataModule;
    auto *grid = new QTableView(&window);
    grid->setObjectName(QStringLiteral("DBGridPortfolios"));
    TCursorModel model(dataModule.FDTablePORTFOLIOS,
                       { { QStringLiteral("PORTFOLIO_NAME") }, { QStringLiteral("CURRENCY_CODE") },
                         { QStringLiteral("MARKET_VALUE") }, { QStringLiteral("CASH") } });
    model.BindView(grid);
    window.setCentralWidget(grid);
    window.resize(900, 600);
    window.show();
    RunCommand([&] { dataModule.FDTablePORTFOLIOS->Open(); });
    return app.exec();
}
