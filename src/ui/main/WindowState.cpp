#include "WindowState.h"
#include "store/Settings.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace SettingNames;

namespace WindowState {

void RestoreBounds(QWidget *AWindow)
{
    const QRect area = (AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QRect bounds = AWindow->geometry();
    const int top = qMax(0, ReadSettingInt(FormMain, Top, bounds.top()));
    const int left = qMax(0, ReadSettingInt(FormMain, Left, bounds.left()));
    const int width = qMin(ReadSettingInt(FormMain, Width, bounds.width()), area.width());
    const int height = qMin(ReadSettingInt(FormMain, Height, bounds.height()), area.height());
    AWindow->setGeometry(left, top, width, height);
    if (ReadSettingBool(FormMain, Maximized, true))
        AWindow->setWindowState(AWindow->windowState() | Qt::WindowMaximized);
}

int MarketIndex(int ACount)
{
    const int index = ReadSettingInt(FormMain, Index, 0);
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
    if (!AWindow->isMaximized() && !AWindow->isMinimized()) {
        const QRect bounds = AWindow->geometry();
        WriteSettingInt(FormMain, Top, bounds.top());
        WriteSettingInt(FormMain, Left, bounds.left());
        WriteSettingInt(FormMain, Width, bounds.width());
        WriteSettingInt(FormMain, Height, bounds.height());
    }
}

} // namespace WindowState
