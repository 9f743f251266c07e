#pragma once
#include "portfolio/AllocationFigures.h"
#include "portfolio/ValueHistory.h"
#include <QHash>
#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
class QChart;
class QComboBox;
class QLabel;
class QPieSeries;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TChartImageView;
class TDataModulePortfolo;
class THttpClient;

// What the charts need of the rest of the program.
struct TChartsContext
{
    std::function<QString()> LocalCurrencyCode;
    TToLocalCurrency ToLocal;             // today's conversion into the local currency
    std::function<int()> ViewFilter;      // the positions view filter chosen in the options
};

// The "Charts" page: where the money is (donuts by portfolio, trading currency, sector and kind
// of investment) and how its value, cash and invested capital have moved.
class TFrameCharts : public QWidget
{
    Q_OBJECT
public:
    TFrameCharts(TDataModulePortfolo &AModule, const TChartsContext &AContext, QWidget *AParent = nullptr);
    ~TFrameCharts() override;

    // The data changed (a save, a price update, a restore, new totals): redraws at once when the
    // page is shown, otherwise the next time it is.
    void FiguresChanged();
    // Reads the figures again and redraws both pages.
    void RefreshCharts();
    bool Fetching() const { return FFetching; }

    QTabWidget *PageControlCharts;
    QWidget *TabSheetAllocation;
    QWidget *TabSheetValue;
    QLabel *LabelAllocationTotal;
    TChartImageView *ChartViewPortfolio;
    TChartImageView *ChartViewCurrency;
    TChartImageView *ChartViewSector;
    TChartImageView *ChartViewType;
    QLabel *LabelSlicePositions;
    QTableWidget *GridSlicePositions;
    QComboBox *ComboBoxChartPortfolio;
    QToolButton *ButtonRange1M;
    QToolButton *ButtonRange6M;
    QToolButton *ButtonRange1Y;
    QToolButton *ButtonRange5Y;
    QToolButton *ButtonRangeAll;
    QToolButton *ButtonFetchPriceHistory;
    TChartImageView *ChartViewValue;
    QLabel *LabelChartsStatus;
    QAction *ActionFetchPriceHistory;

signals:
    // A price history fetch started or ended (it waits on the network with the event loop running).
    void FetchRunning(bool ARunning);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    QWidget *CreateAllocationPage();
    QWidget *CreateValuePage();
    void DrawAllocation();
    void DrawDonut(TChartImageView *AView, TAllocationKind AKind, const QString &ATitle);
    void ShowSlicePositions(TAllocationKind AKind, int ASlice);
    void FillPortfolioChoice();
    void ReadValueHistory();
    void DrawValueHistory();
    TChartRange Range() const;
    int ChosenPortfolioId() const;
    void ComboBoxChartPortfolioChange();
    void ActionFetchPriceHistoryExecute();
    void SetStatus(const QString &AText);

    TDataModulePortfolo &FModule;
    TChartsContext FContext;
    QButtonGroup *FRangeGroup;
    THttpClient *FHttpClient = nullptr;
    TAllocation FAllocation;
    QHash<int, QVector<TAllocationSlice>> FSlices;   // drawn slices by TAllocationKind
    TValueHistory FHistory;
    bool FHistoryRead = false;
    bool FStale = true;
    bool FFetching = false;
    bool FStopFetching = false;
};
