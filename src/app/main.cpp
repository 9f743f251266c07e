#include "accounting/CurrencyRules.h"
#include "accounting/PositionRules.h"
#include "base/MessageService.h"
#include "marketdata/QuoteGrabberBase.h"
#include "platform/SingleInstance.h"
#include "store/DataModule.h"
#include "store/StartUp.h"
#include "ui/base/MessageBoxes.h"
#include "ui/base/UiHelpers.h"
#include "ui/main/ImportLogWindow.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormOptions.h"
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

void SetLook()
{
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
}

} // namespace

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

    // A second start shows the running instance's window and ends.
    TSingleInstance instance(QStringLiteral("KivoPortfolio"));
    if (instance.HandOverToRunningInstance())
        return 0;
    instance.Listen();
    SetLook();

    // Every question and message box, and the legacy import's log window.
    TWidgetMessages messages;
    SetMessageService(&messages);
    InstallImportLogWindow();

    // The data folder beside the program's folder, and the data module on it with the accounting
    // rules on its cursors. The data module outlives the window, whose grids show its cursors.
    DataFolder = DataFolderOf(QCoreApplication::applicationDirPath());
    TDataModulePortfolo dataModule(DataFolder);
    DataModulePortfolo = &dataModule;
    InstallPositionRules(dataModule);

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
    form.show();
    return app.exec();
}
