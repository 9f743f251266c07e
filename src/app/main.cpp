#include "platform/SingleInstance.h"
#include "store/DataModule.h"
#include "ui/MainForm.h"
#include "ui/ImportLogWindow.h"
#include "ui/MainFormOptions.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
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
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
        // A calm light palette with slate accents.
        QPalette palette = style->standardPalette();
        palette.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF4));
        palette.setColor(QPalette::Button, QColor(0xE4, 0xE8, 0xEC));
        palette.setColor(QPalette::Highlight, QColor(0x5A, 0x72, 0x8A));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        QApplication::setPalette(palette);
    }
    TWidgetMessages messages;
    SetMessageService(&messages);
    InstallImportLogWindow();

    // The main window first (it sets the data folder), then the data module on that folder.
    // The data module outlives the window, whose grids show its cursors.
    std::unique_ptr<TDataModulePortfolo> dataModule;
    TFormKivoPorfolioMain form;
    // Seam: the shared progress and symbol search dialogs are created here, before the data module.
    dataModule = std::make_unique<TDataModulePortfolo>(DataFolder);
    DataModulePortfolo = dataModule.get();
    // Seam: the shared reports, help, link and cash-entry dialogs are created here.
    CreateFormOptions(form);
    QObject::connect(&instance, &TSingleInstance::ShowRequested, &form, [&form] {
        form.showNormal();
        form.raise();
        form.activateWindow();
    });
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
