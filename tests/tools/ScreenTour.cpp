// Screenshots of every tab and dialog of the main window on a book, for looking at the program's
// look by eye (scripts/screenshots runs it under Xvfb at several screen sizes and scales).
//
//   kivo_screentour DATA_FOLDER OUTPUT_FOLDER
//
// DATA_FOLDER holds a PORTFOLIO.FDB that may be changed: every command of the window's menus, pop-up
// menus and tool bars is run, each dialog it opens is photographed (every page of its tab
// controls too) and closed with the Escape key; nothing is ever confirmed. Outside services are a
// stand-in on 127.0.0.1. The tour writes NN-name.png files and tour.txt (window sizes, and any
// window that Escape did not close or that does not fit on the screen); it ends with status 1 when
// there was such a window.

#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "accounting/PositionRules.h"
#include "options/NewsSites.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include "ui/base/Look.h"
#include "ui/base/MessageBoxes.h"
#include "ui/main/MainFormOptions.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Commands that hand something to another program or end this one.
const QStringList KNotRun = { QStringLiteral("FileExit1"), QStringLiteral("ActionExtractTransactionstoSpreadsheet"),
                              QStringLiteral("ActionHelp"), QStringLiteral("ActionPositionURLOpen"),
                              QStringLiteral("ActionDetailedCashView"), QStringLiteral("ActionCheckForUpdates") };

QString Slug(const QString &AText)
{
    const QString text = QString(AText).remove(QLatin1Char('&'));
    QString s;
    for (const QChar c : text)
        s += c.isLetterOrNumber() ? c.toLower() : QLatin1Char('-');
    while (s.contains(QLatin1String("--")))
        s.replace(QLatin1String("--"), QLatin1String("-"));
    return s.remove(QRegularExpression(QStringLiteral("^-|-$")));
}

QString Describe(const QWidget *AWindow)
{
    const QRect r = AWindow->frameGeometry();
    return QStringLiteral("%1 \"%2\" %3x%4 at %5,%6")
        .arg(AWindow->objectName(), AWindow->windowTitle())
        .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

class TScreenTour
{
public:
    TScreenTour(QMainWindow &AWindow, const QString &AOutput) : FWindow(AWindow), FOut(AOutput) {}

    int Failures() const { return FFailures; }

    void Run()
    {
        Settle(3000);
        const QRect area = FWindow.screen()->availableGeometry();
        Note(QStringLiteral("screen %1x%2, scale %3; main window %4")
                 .arg(area.width()).arg(area.height()).arg(FWindow.devicePixelRatioF()).arg(Describe(&FWindow)));
        Shot(QStringLiteral("main"));
        TourTabs(&FWindow, QStringLiteral("main"));
        for (QAction *a : Commands())
            RunCommand(a);
        SaveNotes();
    }

private:
    void Note(const QString &ALine) { FNotes << ALine; }
    void Fail(const QString &ALine)
    {
        ++FFailures;
        Note(QStringLiteral("FAULT: ") + ALine);
    }

    static void Settle(int AMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < AMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    }

    void Shot(const QString &AName)
    {
        const QPixmap screen = FWindow.screen()->grabWindow(0);
        const QString file = QStringLiteral("%1-%2.png").arg(++FCount, 2, 10, QLatin1Char('0')).arg(AName);
        screen.save(QDir(FOut).filePath(file));
    }

    // Tab controls inside AArea that are not inside another of AArea's tab controls.
    static QList<QTabWidget *> OuterTabs(QWidget *AArea)
    {
        QList<QTabWidget *> found;
        for (QTabWidget *t : AArea->findChildren<QTabWidget *>()) {
            if (t->window() != AArea->window())
                continue;
            bool outer = true;
            for (QWidget *p = t->parentWidget(); p && p != AArea; p = p->parentWidget())
                if (qobject_cast<QTabWidget *>(p))
                    outer = false;
            if (outer)
                found << t;
        }
        return found;
    }

    // Every page of every visible tab control in AArea, the one showing already photographed.
    void TourTabs(QWidget *AArea, const QString &AName)
    {
        for (QTabWidget *tabs : OuterTabs(AArea)) {
            if (!tabs->isVisible())
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                    continue;
                const QString name = AName + QLatin1Char('-') + Slug(tabs->tabText(i));
                // A page may open a dialog when first shown (the news page asks for its sites).
                CatchWindows(name, [tabs, i] { tabs->setCurrentIndex(i); });
                if (i != shown) {
                    Settle(1500);
                    Shot(name);
                }
                TourTabs(tabs->widget(i), name);
            }
            tabs->setCurrentIndex(shown);
            Settle(300);
        }
    }

    // The window's commands as its menus, pop-up menus and tool bars offer them, each once.
    QList<QAction *> Commands() const
    {
        QList<QAction *> commands;
        auto add = [&](const QList<QAction *> &AActions) {
            for (QAction *a : AActions)
                if (!a->isSeparator() && !a->menu() && !commands.contains(a) && !KNotRun.contains(a->objectName()))
                    commands << a;
        };
        for (QAction *top : FWindow.menuBar()->actions())
            if (top->menu())
                add(top->menu()->actions());
        for (QMenu *m : FWindow.findChildren<QMenu *>())
            add(m->actions());
        for (QToolBar *t : FWindow.findChildren<QToolBar *>())
            add(t->actions());
        return commands;
    }

    static QList<QWidget *> OpenWindows()
    {
        QList<QWidget *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window))
                open << w;
        return open;
    }

    // Runs ACommand when it is enabled, photographing what it opens.
    void RunCommand(QAction *ACommand)
    {
        if (ACommand->isEnabled())
            CatchWindows(Slug(ACommand->text()), [ACommand] { ACommand->trigger(); });
    }

    // Runs AAction; every window it opens is photographed, its pages toured, and closed by Escape.
    void CatchWindows(const QString &AName, const std::function<void()> &AAction)
    {
        const QString name = AName;
        const QList<QWidget *> before = OpenWindows();
        bool finished = false;
        int rounds = 0;
        std::function<void()> look = [&] {
            QList<QWidget *> opened;
            for (QWidget *w : OpenWindows())
                if (!before.contains(w))
                    opened << w;
            if (opened.isEmpty() || ++rounds > 6) {
                finished = true;
                return;
            }
            QWidget *top = QApplication::activeModalWidget();
            if (!opened.contains(top))
                top = opened.last();
            const QString shot = name + QLatin1Char('-') + Slug(top->objectName().isEmpty() ? top->windowTitle() : top->objectName());
            Note(shot + QStringLiteral(": ") + Describe(top));
            if (!FWindow.screen()->availableGeometry().contains(top->frameGeometry()))
                Fail(shot + QStringLiteral(" does not fit on the screen"));
            Shot(shot);
            TourTabs(top, shot);
            Dismiss(top, shot);
            QTimer::singleShot(1000, look);
        };
        QTimer::singleShot(1500, look);
        AAction();
        while (!finished)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        Settle(300);
    }

    void Dismiss(QWidget *AWindow, const QString &AName)
    {
        QWidget *target = AWindow->focusWidget() ? AWindow->focusWidget() : AWindow;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        Settle(300);
        if (AWindow->isVisible()) {
            Fail(AName + QStringLiteral(": Escape did not close it"));
            AWindow->close();
        }
    }

    void SaveNotes() const
    {
        QFile file(QDir(FOut).filePath(QStringLiteral("tour.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&file) << FNotes.join(QLatin1Char('\n')) << '\n';
        QTextStream(stdout) << FNotes.join(QLatin1Char('\n')) << '\n';
    }

    QMainWindow &FWindow;
    QString FOut;
    int FCount = 0;
    int FFailures = 0;
    QStringList FNotes;
};

// Rates for the book's currencies and a plain page for every web view.
void ServeStandIns(TFakeHttpServer &AServer)
{
    AServer.SetReply(QStringLiteral("/latest?base=GBP"),
                     TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.27,"EUR":1.17}})"));
    AServer.SetReply(QStringLiteral("/latest?base=USD"),
                     TFakeReply::Json(R"({"base":"USD","rates":{"GBP":0.787,"EUR":0.921}})"));
    AServer.SetReply(QStringLiteral("/latest?base=EUR"),
                     TFakeReply::Json(R"({"base":"EUR","rates":{"GBP":0.855,"USD":1.086}})"));
    TFakeReply page;
    page.ContentType = "text/html; charset=utf-8";
    page.Body = "<html><body style=\"font-family:sans-serif;color:#456\"><h2>Stand-in page</h2>"
                "<p>Outside pages are replaced by this one while the screenshots are made.</p></body></html>";
    AServer.SetDefaultReply(page);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KivoPortfolio"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: kivo_screentour DATA_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    ApplyApplicationLook();
    TWidgetMessages messages;
    SetMessageService(&messages);

    TFakeHttpServer services;
    ServeStandIns(services);
    DataFolder = QDir(args[1]).absolutePath() + QLatin1Char('/');
    TDataModulePortfolo module(DataFolder);
    DataModulePortfolo = &module;
    InstallPositionRules(module);
    module.FDConnection1->Open();
    module.FDTableSETTINGS->Open();
    // News sites on the stand-in, so the news page shows its tabs.
    if (ReadNewsSites().isEmpty())
        WriteSettingSection(SettingNames::NewsLinks, { QStringLiteral("Markets=%1/markets").arg(services.BaseUrl()),
                                                       QStringLiteral("Companies=%1/companies").arg(services.BaseUrl()) });
    for (const QString &item : { SettingNames::QuoteHost, SettingNames::QuoteFallbackHost, SettingNames::QuotePageBase,
                                 SettingNames::RatesHost, SettingNames::IndexPageBase, SettingNames::MakerSite })
        WriteSetting(SettingNames::Services, item, services.BaseUrl());
    module.FDConnection1->Close();

    auto form = NewMainWindow(module);
    CreateFormOptions(*form);
    form->show();
    QDir().mkpath(args[2]);
    TScreenTour tour(*form, args[2]);
    tour.Run();
    form->close();
    // The tour is over and its files are written; the web views' software renderer need not be
    // taken down piece by piece.
    std::fflush(stdout);
    std::_Exit(tour.Failures() ? 1 : 0);
}
