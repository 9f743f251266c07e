#include "platform/SingleInstance.h"
#include "store/DataModule.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivoPortfolio"));

    // A second start shows the running instance's window and ends.
    TSingleInstance instance(QStringLiteral("KivoPortfolio"));
    if (instance.HandOverToRunningInstance())
        return 0;
    instance.Listen();

    QApplication::setApplicationDisplayName(QStringLiteral("Kivo Investment Portfolio Manager"));
    QApplication::setDesktopFileName(QStringLiteral("kivo-portfolio"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kivo-portfolio.svg")));
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    TWidgetMessages messages;
    SetMessageService(&messages);

    // The main window first (it sets the data folder), then the data module on that folder.
    // The data module outlives the window, whose grids show its cursors.
    std::unique_ptr<TDataModulePortfolo> dataModule;
    TFormKivoPorfolioMain form;
    dataModule = std::make_unique<TDataModulePortfolo>(DataFolder);
    DataModulePortfolo = dataModule.get();
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
    form.show();
    return app.exec();
}
