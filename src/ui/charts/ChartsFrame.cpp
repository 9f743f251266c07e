#include "ChartsFrame.h"
#include "ChartImageView.h"
#include "marketdata/HttpClient.h"
#include "marketdata/PriceHistory.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/Errors.h"
#include "base/NumberFormat.h"
#include "ui/base/Icons.h"
#include <QAction>
#include <QButtonGroup>
#include <QChart>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A donut stays readable with a few slices; smaller ones are joined into "Other".
constexpr int KMaxSlices = 8;
constexpr double KMinSliceShare = 0.02;
// Neighbouring slices in clearly different colours; "Other", always last, in grey.
const QColor KSliceColours[] = { QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                 QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                 QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf) };
const QColor KOtherColour(0x9a, 0x9a, 0x9a);

qint64 ChartTime(const QDate &ADate)
{
    // Noon keeps every day on its own date whatever the time zone's changes.
    return QDateTime(ADate, QTime(12, 0)).toMSecsSinceEpoch();
}

QString ShareText(TMoney AValue, TMoney ATotal)
{
    const double share = ATotal.IsZero() ? 0.0 : AValue.ToDouble() / ATotal.ToDouble() * 100.0;
    return QLocale().toString(share, 'f', 1) + QLatin1Char('%');
}

QTableWidgetItem *Cell(const QString &AText, bool ANumber = false)
{
    auto *item = new QTableWidgetItem(AText);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (ANumber)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TFrameCharts::TFrameCharts(TDataModulePortfolo &AModule, const TChartsContext &AContext, QWidget *AParent)
    : QWidget(AParent), FModule(AModule), FContext(AContext)
{
    setObjectName(QStringLiteral("FrameCharts"));
    ActionFetchPriceHistory = new QAction(BundledIcon(QStringLiteral("fetch-price-history")), QStringLiteral("Fetch Price History"), this);
    ActionFetchPriceHistory->setObjectName(QStringLiteral("ActionFetchPriceHistory"));
    ActionFetchPriceHistory->setStatusTip(
        QStringLiteral("Fetch five years of daily closes of the held symbols, so the value line reaches back before the first snapshot"));
    connect(ActionFetchPriceHistory, &QAction::triggered, this, &TFrameCharts::ActionFetchPriceHistoryExecute);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControlCharts = new QTabWidget;
    PageControlCharts->setObjectName(QStringLiteral("PageControlCharts"));
    TabSheetAllocation = CreateAllocationPage();
    TabSheetValue = CreateValuePage();
    PageControlCharts->addTab(TabSheetAllocation, QStringLiteral("Allocation"));
    PageControlCharts->addTab(TabSheetValue, QStringLiteral("Value over time"));
    LabelChartsStatus = new QLabel;
    LabelChartsStatus->setObjectName(QStringLiteral("LabelChartsStatus"));
    LabelChartsStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(PageControlCharts, 1);
    layout->addWidget(LabelChartsStatus);
}

TFrameCharts::~TFrameCharts() = default;

QWidget *TFrameCharts::CreateAllocationPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetAllocation"));
    auto *layout = new QVBoxLayout(page);
    LabelAllocationTotal = new QLabel;
    LabelAllocationTotal->setObjectName(QStringLiteral("LabelAllocationTotal"));
    layout->addWidget(LabelAllocationTotal);

    auto *splitter = new QSplitter(Qt::Horizontal);
    auto *donuts = new QWidget;
    auto *grid = new QGridLayout(donuts);
    grid->setContentsMargins(0, 0, 0, 0);
    ChartViewPortfolio = new TChartImageView(QStringLiteral("ChartViewPortfolio"));
    ChartViewCurrency = new TChartImageView(QStringLiteral("ChartViewCurrency"));
    ChartViewSector = new TChartImageView(QStringLiteral("ChartViewSector"));
    ChartViewType = new TChartImageView(QStringLiteral("ChartViewType"));
    grid->addWidget(ChartViewPortfolio, 0, 0);
    grid->addWidget(ChartViewCurrency, 0, 1);
    grid->addWidget(ChartViewSector, 1, 0);
    grid->addWidget(ChartViewType, 1, 1);
    for (TChartImageView *v : { ChartViewPortfolio, ChartViewCurrency, ChartViewSector, ChartViewType }) {
        v->chart()->legend()->hide();
        v->chart()->setMargins(QMargins(4, 4, 4, 4));
        v->setMinimumSize(280, 220);
    }
    splitter->addWidget(donuts);

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    LabelSlicePositions = new QLabel(QStringLiteral("Click a slice to list its positions."));
    LabelSlicePositions->setObjectName(QStringLiteral("LabelSlicePositions"));
    LabelSlicePositions->setWordWrap(true);
    GridSlicePositions = new QTableWidget(0, 5);
    GridSlicePositions->setObjectName(QStringLiteral("GridSlicePositions"));
    GridSlicePositions->setHorizontalHeaderLabels(
        { QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Portfolio"), QStringLiteral("Value"), QStringLiteral("Share") });
    GridSlicePositions->verticalHeader()->hide();
    GridSlicePositions->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSlicePositions->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    listLayout->addWidget(LabelSlicePositions);
    listLayout->addWidget(GridSlicePositions, 1);
    splitter->addWidget(list);
    list->setMinimumWidth(380);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    return page;
}

QWidget *TFrameCharts::CreateValuePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetValue"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Portfolio"));
    ComboBoxChartPortfolio = new QComboBox;
    ComboBoxChartPortfolio->setObjectName(QStringLiteral("ComboBoxChartPortfolio"));
    ComboBoxChartPortfolio->setMinimumContentsLength(24);
    label->setBuddy(ComboBoxChartPortfolio);
    connect(ComboBoxChartPortfolio, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        RunCommand([this] { ComboBoxChartPortfolioChange(); });
    });
    bar->addWidget(label);
    bar->addWidget(ComboBoxChartPortfolio);
    bar->addSpacing(16);

    FRangeGroup = new QButtonGroup(this);
    auto range = [&](QToolButton *&AButton, const char *AName, const char *ACaption, TChartRange ARange) {
        AButton = new QToolButton;
        AButton->setObjectName(QString::fromLatin1(AName));
        AButton->setText(QString::fromLatin1(ACaption));
        AButton->setCheckable(true);
        AButton->setFocusPolicy(Qt::StrongFocus);
        FRangeGroup->addButton(AButton, int(ARange));
        bar->addWidget(AButton);
    };
    range(ButtonRange1M, "ButtonRange1M", "1 M", TChartRange::OneMonth);
    range(ButtonRange6M, "ButtonRange6M", "6 M", TChartRange::SixMonths);
    range(ButtonRange1Y, "ButtonRange1Y", "1 Y", TChartRange::OneYear);
    range(ButtonRange5Y, "ButtonRange5Y", "5 Y", TChartRange::FiveYears);
    range(ButtonRangeAll, "ButtonRangeAll", "All", TChartRange::All);
    ButtonRange1Y->setChecked(true);
    connect(FRangeGroup, &QButtonGroup::idClicked, this, [this] { DrawValueHistory(); });
    bar->addStretch(1);
    ButtonFetchPriceHistory = new QToolButton;
    ButtonFetchPriceHistory->setObjectName(QStringLiteral("ButtonFetchPriceHistory"));
    ButtonFetchPriceHistory->setDefaultAction(ActionFetchPriceHistory);
    ButtonFetchPriceHistory->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ButtonFetchPriceHistory->setFocusPolicy(Qt::StrongFocus);
    bar->addWidget(ButtonFetchPriceHistory);
    layout->addLayout(bar);

    ChartViewValue = new TChartImageView(QStringLiteral("ChartViewValue"));
    ChartViewValue->chart()->legend()->setAlignment(Qt::AlignBottom);
    ChartViewValue->chart()->setLocalizeNumbers(true);
    layout->addWidget(ChartViewValue, 1);
    return page;
}

void TFrameCharts::SetStatus(const QString &AText)
{
    LabelChartsStatus->setText(AText);
}

void TFrameCharts::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (FStale)
        RefreshCharts();
}

void TFrameCharts::FiguresChanged()
{
    if (isVisible())
        RefreshCharts();
    else
        FStale = true;
}

void TFrameCharts::RefreshCharts()
{
    FStale = false;
    if (!FModule.FDConnection1->Connected())
        return;
    // Drawing is not a command: what goes wrong shows in the status line, not in a box each time
    // the data changes.
    QStringList problems;
    try {
        FAllocation = ReadAllocation(*FModule.FDConnection1, FContext.ViewFilter ? FContext.ViewFilter() : 0);
    } catch (const Exception &e) {
        FAllocation = TAllocation();
        problems << e.Message();
    }
    DrawAllocation();
    try {
        FillPortfolioChoice();
        ReadValueHistory();
    } catch (const Exception &e) {
        FHistory = TValueHistory();
        problems << e.Message();
    }
    DrawValueHistory();
    if (!problems.isEmpty() || !FFetching)
        SetStatus(problems.join(QStringLiteral("; ")));
}

void TFrameCharts::DrawAllocation()
{
    const QString local = FContext.LocalCurrencyCode ? FContext.LocalCurrencyCode() : QString();
    LabelAllocationTotal->setText(QStringLiteral("Market value: %1 %2").arg(FormatMoney(FAllocation.Total().ToDouble()), local));
    DrawDonut(ChartViewPortfolio, TAllocationKind::Portfolio, QStringLiteral("By portfolio"));
    DrawDonut(ChartViewCurrency, TAllocationKind::Currency, QStringLiteral("By trading currency"));
    DrawDonut(ChartViewSector, TAllocationKind::Sector, QStringLiteral("By sector"));
    DrawDonut(ChartViewType, TAllocationKind::InvestmentType, QStringLiteral("By investment type"));
    LabelSlicePositions->setText(QStringLiteral("Click a slice to list its positions."));
    GridSlicePositions->setRowCount(0);
}

void TFrameCharts::DrawDonut(TChartImageView *AView, TAllocationKind AKind, const QString &ATitle)
{
    QChart *chart = AView->chart();
    chart->removeAllSeries();
    QVector<TAllocationSlice> slices = FAllocation.Slices(AKind);
    // Negative values cannot be drawn as slices.
    slices.erase(std::remove_if(slices.begin(), slices.end(), [](const TAllocationSlice &S) { return S.Value <= TMoney(); }),
                 slices.end());
    TMoney total;
    for (const TAllocationSlice &s : slices)
        total += s.Value;
    const int large = int(std::count_if(slices.cbegin(), slices.cend(), [&](const TAllocationSlice &S) {
        return S.Value.ToDouble() >= total.ToDouble() * KMinSliceShare;
    }));
    slices = TAllocation::JoinSmallSlices(slices, qMin(KMaxSlices, large + 1), QStringLiteral("Other"));
    FSlices[int(AKind)] = slices;

    auto *series = new QPieSeries;
    series->setHoleSize(0.35);
    series->setPieSize(0.55);
    // Large and small slices take turns round the ring, so that small ones do not sit side by side
    // with their labels on top of each other.
    QVector<int> order;
    for (int low = 0, high = int(slices.size()) - 1; low <= high; ++low, --high) {
        order.append(low);
        if (high != low)
            order.append(high);
    }
    for (int i : order) {
        const TAllocationSlice &s = slices[i];
        QPieSlice *slice = series->append(QStringLiteral("%1<br>%2 (%3)").arg(s.Name.toHtmlEscaped(), FormatMoney(s.Value.ToDouble()),
                                                                               ShareText(s.Value, total)),
                                          s.Value.ToDouble());
        slice->setLabelVisible(true);
        const bool other = i == slices.size() - 1 && s.Name == QLatin1String("Other");
        slice->setColor(other ? KOtherColour : KSliceColours[i % (sizeof KSliceColours / sizeof *KSliceColours)]);
        slice->setBorderColor(Qt::white);
        slice->setProperty("slice", i);
        connect(slice, &QPieSlice::clicked, this, [this, AKind, i] { ShowSlicePositions(AKind, i); });
    }
    chart->addSeries(series);
    chart->setTitle(slices.isEmpty() ? ATitle + QStringLiteral(": no market value") : ATitle);
}

void TFrameCharts::ShowSlicePositions(TAllocationKind AKind, int ASlice)
{
    const QVector<TAllocationSlice> slices = FSlices.value(int(AKind));
    if (ASlice < 0 || ASlice >= slices.size())
        return;
    const TAllocationSlice &slice = slices[ASlice];
    LabelSlicePositions->setText(QStringLiteral("%1: %2 position(s), %3")
                                     .arg(slice.Name)
                                     .arg(slice.Positions.size())
                                     .arg(FormatMoney(slice.Value.ToDouble())));
    GridSlicePositions->setRowCount(slice.Positions.size());
    for (int row = 0; row < slice.Positions.size(); ++row) {
        const TAllocationPosition &p = FAllocation.Positions[slice.Positions[row]];
        GridSlicePositions->setItem(row, 0, Cell(p.Symbol));
        GridSlicePositions->setItem(row, 1, Cell(p.Name));
        GridSlicePositions->setItem(row, 2, Cell(p.PortfolioName));
        GridSlicePositions->setItem(row, 3, Cell(FormatMoney(p.LocalValue.ToDouble()), true));
        GridSlicePositions->setItem(row, 4, Cell(ShareText(p.LocalValue, slice.Value), true));
    }
    for (int column : { 0, 2, 3, 4 })
        GridSlicePositions->resizeColumnToContents(column);
    // The chosen slice stands out from its donut.
    TChartImageView *views[] = { ChartViewPortfolio, ChartViewCurrency, ChartViewSector, ChartViewType };
    for (QAbstractSeries *series : views[int(AKind)]->chart()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(series))
            for (QPieSlice *s : pie->slices())
                s->setExploded(s->property("slice").toInt() == ASlice);
}

int TFrameCharts::ChosenPortfolioId() const
{
    const QVariant id = ComboBoxChartPortfolio->currentData();
    return id.isValid() ? id.toInt() : -1;
}

void TFrameCharts::FillPortfolioChoice()
{
    const int chosen = ChosenPortfolioId();
    QSignalBlocker block(ComboBoxChartPortfolio);
    ComboBoxChartPortfolio->clear();
    ComboBoxChartPortfolio->addItem(QStringLiteral("All portfolios"), -1);
    for (const auto &p : ChartPortfolios(*FModule.FDConnection1))
        ComboBoxChartPortfolio->addItem(p.second, p.first);
    ComboBoxChartPortfolio->setCurrentIndex(qMax(0, ComboBoxChartPortfolio->findData(chosen)));
}

void TFrameCharts::ComboBoxChartPortfolioChange()
{
    try {
        ReadValueHistory();
    } catch (const Exception &e) {
        FHistory = TValueHistory();
        SetStatus(e.Message());
    }
    DrawValueHistory();
}

void TFrameCharts::ReadValueHistory()
{
    TValueHistoryRequest request;
    request.PortfolioId = ChosenPortfolioId();
    request.LocalCurrencyCode = FContext.LocalCurrencyCode ? FContext.LocalCurrencyCode() : QString();
    request.ToLocal = FContext.ToLocal;
    FHistory = ::ReadValueHistory(*FModule.FDConnection1, request);
}

TChartRange TFrameCharts::Range() const
{
    return TChartRange(qMax(0, FRangeGroup->checkedId()));
}

void TFrameCharts::DrawValueHistory()
{
    QChart *chart = ChartViewValue->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const QString local = FContext.LocalCurrencyCode ? FContext.LocalCurrencyCode() : QString();
    const QString title = ComboBoxChartPortfolio->currentText() + QStringLiteral(" (") + local + QLatin1Char(')');
    const QDate today = QDate::currentDate();
    QDate from = RangeStart(Range(), today);
    if (!from.isValid())
        from = FHistory.FirstDate();
    if (!FHistory.FirstDate().isValid() || from > today) {
        chart->setTitle(title + QStringLiteral(": no history yet"));
        return;
    }
    const TValueHistory part = FHistory.From(from);

    double low = 0, high = 0;
    auto add = [&](QList<QPointF> &APoints, const QDate &ADate, TMoney AValue) {
        const double v = AValue.ToDouble();
        low = qMin(low, v);
        high = qMax(high, v);
        APoints.append(QPointF(double(ChartTime(ADate)), v));
    };
    QList<QPointF> market;
    for (const TDatedAmount &p : part.MarketValue)
        add(market, p.Date, p.Value);
    // Cash and invested capital change on the day of a booking and hold until the next one.
    auto steps = [&](const TDatedSeries &ASeries) {
        QList<QPointF> points;
        for (int i = 0; i < ASeries.size(); ++i) {
            if (i > 0)
                add(points, ASeries[i].Date, ASeries[i - 1].Value);
            add(points, ASeries[i].Date, ASeries[i].Value);
        }
        if (!ASeries.isEmpty() && ASeries.last().Date < today)
            add(points, today, ASeries.last().Value);
        return points;
    };

    const struct
    {
        const char *Name;
        QList<QPointF> Points;
        QColor Colour;
        Qt::PenStyle Style;
    } lines[] = {
        { "Market value", market, QColor(0x1f, 0x5f, 0xa8), Qt::SolidLine },
        { "Cash", steps(part.Cash), QColor(0x2e, 0x8b, 0x57), Qt::SolidLine },
        { "Capital invested", steps(part.Invested), QColor(0xd0, 0x7a, 0x12), Qt::DashLine },
    };
    auto *axisX = new QDateTimeAxis;
    axisX->setFormat(from.daysTo(today) <= 200 ? QStringLiteral("d MMM") : QStringLiteral("MMM yyyy"));
    axisX->setRange(QDateTime(from, QTime(0, 0)), QDateTime(today, QTime(23, 59)));
    axisX->setTickCount(7);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    axisY->setTitleText(local);
    // Some room above the highest line keeps it off the frame.
    axisY->setRange(low, high > low ? high + (high - low) * 0.05 : low + 1);
    axisY->applyNiceNumbers();
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    for (const auto &line : lines) {
        auto *series = new QLineSeries;
        series->setName(QString::fromLatin1(line.Name));
        series->setPen(QPen(line.Colour, 2, line.Style));
        series->replace(line.Points);
        // A lone point draws no line; its marker shows it.
        series->setPointsVisible(line.Points.size() == 1);
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        connect(series, &QLineSeries::hovered, this, [name = series->name()](const QPointF &APoint, bool AState) {
            if (!AState)
                return;
            const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(APoint.x())).date();
            QToolTip::showText(QCursor::pos(), QStringLiteral("%1, %2: %3").arg(name, QLocale().toString(day, QLocale::ShortFormat),
                                                                                  FormatMoney(APoint.y())));
        });
    }
    chart->setTitle(title);
}

void TFrameCharts::ActionFetchPriceHistoryExecute()
{
    // While a fetch runs the command stops it (the requests keep the event loop running).
    if (FFetching) {
        FStopFetching = true;
        return;
    }
    FFetching = true;
    FStopFetching = false;
    ActionFetchPriceHistory->setText(QStringLiteral("Stop Fetching"));
    emit FetchRunning(true);
    const auto restore = qScopeGuard([this] {
        FFetching = false;
        ActionFetchPriceHistory->setText(QStringLiteral("Fetch Price History"));
        emit FetchRunning(false);
    });
    RunCommand([this] {
        TConnection &connection = *FModule.FDConnection1;
        const QStringList symbols = PriceHistorySymbols(connection, ChosenPortfolioId(), QDate::currentDate().addYears(-5));
        if (!FHttpClient)
            FHttpClient = new THttpClient(this);
        const TPriceHistoryRun run = RunPriceHistoryFetch(*FHttpClient, connection, symbols,
                                                          [this](int ADone, int ACount, const QString &ASymbol) {
                                                              if (FStopFetching)
                                                                  return false;
                                                              SetStatus(QStringLiteral("Fetching price history: %1 of %2 (%3)")
                                                                            .arg(ADone + 1)
                                                                            .arg(ACount)
                                                                            .arg(ASymbol));
                                                              return true;
                                                          });
        SetStatus(run.StatusText());
        if (run.Stored > 0) {
            ReadValueHistory();
            DrawValueHistory();
        }
    });
}
