/*
 * Reads and writes the main window's layout through the settings store. RestoreBounds and
 * RestoreViews apply it at start, and Save records it. Splitter states are stored as base64 under
 * each splitter's object name. A state is saved only while every pane is open. On restore, the
 * designed sizes come back when a stored state fails to load or leaves a pane closed.
 */
#include "WindowState.h"
#include "store/Settings.h"
#include "ui/base/DataGrid.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

using namespace SettingNames;

namespace WindowState {

namespace {

// Splitters are stored by object name; one never shown has no sizes worth keeping.
QList<QSplitter *> NamedSplitters(const QWidget *AArea)
{
    QList<QSplitter *> found;
    for (QSplitter *s : AArea->findChildren<QSplitter *>())
        if (!s->objectName().isEmpty())
            found << s;
    return found;
}

bool AllPanesOpen(const QSplitter *ASplitter)
{
    const QList<int> sizes = ASplitter->sizes();
    // An empty size list counts as not open, so such a splitter is neither saved nor kept after a
    // restore.
    return !sizes.isEmpty() && !sizes.contains(0);
}

} // namespace

QRect FirstStartBounds(const QRect &AArea)
{
    // The width is 85% of the area but at least 1024, and never more than the area. A 1920 area
    // gives max(1632, 1024) = 1632. A 1100 area gives max(935, 1024) = 1024. An 800 area gives
    // min(800, max(680, 800)) = 800. The height follows the same rule with 700.
    const int width = qMin(AArea.width(), qMax(qRound(AArea.width() * 0.85), qMin(1024, AArea.width())));
    const int height = qMin(AArea.height(), qMax(qRound(AArea.height() * 0.85), qMin(700, AArea.height())));
    QRect bounds(0, 0, width, height);
    bounds.moveCenter(AArea.center());
    return bounds;
}

void RestoreBounds(QWidget *AWindow)
{
    const QRect area = (AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Nothing stored yet: a first start sizes the window to the screen instead of keeping the
    // designed size, and opens it in normal state.
    const bool stored = !ReadSetting(FormMain, Width, QString()).isEmpty() && !ReadSetting(FormMain, Height, QString()).isEmpty();
    // Each value that is not stored falls back field by field to these bounds.
    const QRect bounds = stored ? AWindow->geometry() : FirstStartBounds(area);
    // Top and left are only kept from going negative. Width and height are clipped to the
    // available area's size.
    const int top = qMax(0, ReadSettingInt(FormMain, Top, bounds.top()));
    const int left = qMax(0, ReadSettingInt(FormMain, Left, bounds.left()));
    const int width = qMin(ReadSettingInt(FormMain, Width, bounds.width()), area.width());
    const int height = qMin(ReadSettingInt(FormMain, Height, bounds.height()), area.height());
    AWindow->setGeometry(left, top, width, height);
    // The default is `stored`. Stored bounds without a stored Maximized value therefore open
    // maximised, while a first start opens in normal state.
    if (ReadSettingBool(FormMain, Maximized, stored))
        AWindow->setWindowState(AWindow->windowState() | Qt::WindowMaximized);
}

void RestoreViews(QWidget *AArea)
{
    for (QSplitter *s : NamedSplitters(AArea)) {
        const QByteArray state = QByteArray::fromBase64(ReadSetting(FormMain, s->objectName(), QString()).toLatin1());
        // Taken before restoreState, which changes the sizes even when the result is then
        // rejected.
        const QList<int> designed = s->sizes();
        // With nothing stored the splitter keeps its designed sizes untouched.
        if (!state.isEmpty() && (!s->restoreState(state) || !AllPanesOpen(s)))
            s->setSizes(designed);
    }
    RestoreGridColumns(AArea);
}

int MarketIndex(int ACount)
{
    const int index = ReadSettingInt(FormMain, Index, 0);
    // Any out-of-range value falls back to the first entry; with ACount 5, a stored 7 or -1 gives
    // 0.
    return index < 0 || index >= ACount ? 0 : index;
}

void SetMarketIndex(int AIndex)
{
    WriteSettingInt(FormMain, Index, AIndex);
}

bool DetailedCashView()
{
    return ReadSettingBool(Settings, SettingNames::DetailedCashView, true);
}

int AfterPageLoadInterval()
{
    return ReadSettingInt(Settings, SettingNames::AfterPageLoadInterval, 1500);
}

void Save(const QWidget *AWindow, int AAfterPageLoadInterval, bool ADetailedCashView)
{
    WriteSettingInt(Settings, SettingNames::AfterPageLoadInterval, AAfterPageLoadInterval);
    WriteSettingBool(Settings, SettingNames::DetailedCashView, ADetailedCashView);
    WriteSettingBool(FormMain, Maximized, AWindow->isMaximized());
    // Bounds are written only in normal state, so the maximised or minimised geometry never
    // replaces the normal bounds stored earlier.
    if (!AWindow->isMaximized() && !AWindow->isMinimized()) {
        const QRect bounds = AWindow->geometry();
        WriteSettingInt(FormMain, Top, bounds.top());
        WriteSettingInt(FormMain, Left, bounds.left());
        WriteSettingInt(FormMain, Width, bounds.width());
        WriteSettingInt(FormMain, Height, bounds.height());
    }
    for (const QSplitter *s : NamedSplitters(AWindow))
        if (AllPanesOpen(s))
            WriteSetting(FormMain, s->objectName(), QString::fromLatin1(s->saveState().toBase64()));
    SaveGridColumns(AWindow);
}

} // namespace WindowState
