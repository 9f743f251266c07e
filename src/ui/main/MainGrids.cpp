#include "MainForm.h"
#include "store/DataModule.h"
#include "ui/accounting/CashFrame.h"
#include "ui/base/DataGrid.h"
#include "ui/marketdata/PriceAgeHints.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/store/CursorModel.h"
#include <QTableView>

// The main window's grids on the data module's cursors: one table of columns per grid.

namespace {

// A column's ReadOnly flag when the column is edited in the grid.
constexpr bool KEditable = false;

struct TGridBinding
{
    QTableView *Grid;
    TTableCursor *Cursor;
    QList<TGridColumn> Columns;
};

} // namespace

void TFormKivoPorfolioMain::BindDataSources()
{
    TDataModulePortfolo &m = FDataModule;
    TGridColumn flag(QStringLiteral("FLAG"), QStringLiteral("Flag"), -1, KEditable);
    flag.PickList = { QStringLiteral("      ( review )        -"), QStringLiteral("Add   to holding"),
                      QStringLiteral("Strong hold"), QStringLiteral("Weak  hold"),
                      QStringLiteral("Source of funds"), QStringLiteral("Sell  now") };

    // Field, title (the field's label when empty), width in pixels (-1 the view's default).
    const TGridBinding grids[] = {
        { DBGridPortfolios, m.FDTablePORTFOLIOS,
          { { "PORTFOLIO_NAME", "", 120, KEditable }, { "CURRENCY_CODE", "Curr", 35, KEditable } } },
        { DBGridYahooPortfolios, m.FDTablePORTFOLIOS, { { "PORTFOLIO_NAME", "", 160 } } },
        // Every column but the symbol is edited in place, as in the original grid.
        { DBGrid1, m.FDTablePOSITIONS,
          { { "SYMBOL_", "TIDM", 59 },
            { "STOCK_NAME", "Position", 146, KEditable },
            flag,
            { "REVIEW", "Review date", 73, KEditable },
            { "HIGH_TARGET", "Target", 51, KEditable },
            { "LAST_", "Last", 49, KEditable },
            { "CURRENCY_CODE", "Curr", 40, KEditable },
            { "QUANTITY", "Quantity", 62, KEditable },
            { "MARKET_VALUE", "Market Value", 80, KEditable },
            { "TODAY_CHANGE", "Today", 77, KEditable },
            { "GAIN", "Gain", 68, KEditable },
            { "PURCHASES", "Cost", 75, KEditable },
            { "SALES", "Sales", 75, KEditable },
            { "REALISED_GAIN", "Realised Gain", 75, KEditable },
            { "MARKET_CAP", "Mkt Cap", 60, KEditable },
            { "SECTOR", "Sector", 100, KEditable },
            { "PE", "PE", 60, KEditable },
            { "FWD_PE", "Fwd PE", 60, KEditable },
            { "EPS", "EPS", 58, KEditable },
            { "FWD_EPS", "Fwd EPS", 61, KEditable },
            { "YIELD", "Yield", 58, KEditable } } },
        { DBGrid5, m.FDTablePOSITIONS,
          { { "SYMBOL_", "TIDM", 50 },
            { "STOCK_NAME", "Position", 90, KEditable },
            flag,
            { "HIGH_TARGET", "Target", 51, KEditable },
            { "MARKET_VALUE", "Market Value", 80, KEditable } } },
        { DBGrid3, m.FDTablePORTFOLIOS,
          { { "PORTFOLIO_NAME", "Portfolio Name", 120 },
            { "LOCAL_COST", "Total Cost", 80 },
            { "LOCAL_GAIN", "Gain", 80 },
            { "LOCAL_MKT_VALUE", "Market Value", 80 },
            { "LOCAL_REALISED_GAIN", "Realised Gain", 80 },
            { "LOCAL_CASH", "Cash", 80 },
            { "CURRENCY_CODE", "Curr", 35 },
            { "COST", "Total Cost", 80 },
            { "GAIN", "Gain", 80 },
            { "MARKET_VALUE", "Market Value", 80 },
            { "REALISED_GAIN", "Realised Gain", 80 },
            { "CASH", "Cash", 80 } } },
        { DBGridTransactions, m.FDTableTRANSACTIONS,
          { { "DATE_", "Date" },
            { "ACTIVITY", "Activity" },
            { "QUANTITY", "Quantity" },
            { "PRICE", "Price" },
            { "TAX", "Tax" },
            { "COMMISSION", "Commission" },
            { "COST", "Cost" },
            { "PROCEEDS", "Proceeds" },
            { "REALISED_GAIN", "Realised gain" },
            { "CURRENT_HOLDING", "Current holding" },
            { "HOLDING_COST", "Current cost" } } },
        { DBGridDividends, m.FDTableDIVIDENDS,
          { { "DATE_", "Date" }, { "QUANTITY", "Quantity" }, { "GROSS", "Gross" }, { "TAX", "Tax" }, { "NETCASH", "Net cash" } } },
        { DBGridURLs, m.FDTablePOSITIONURLS, { { "DESCRIPTION", "Description", 150 } } },
    };
    for (const TGridBinding &g : grids) {
        auto *model = new TCursorModel(g.Cursor, g.Columns);
        FModels << model;
        model->BindView(g.Grid);
        if (g.Grid == DBGrid1)
            ShowPriceAges(*model, *QuoteGrabber);
    }

    connect(m.DataSourcePOSITIONS, &TDataSource::DataChange, this, [this] {
        DBMemoNotesLoad();
        ShowPositionQuotePage();
    });
    // The portfolio lists are as wide as their names.
    TGridColumnSizer::Of(DBGridPortfolios)->SetFitGridWidth(200, 360);
    TGridColumnSizer::Of(DBGridYahooPortfolios)->SetFitGridWidth(185, 360);
    FitColumnsToFooter();
    FrameCash->InitialiseFrame(FCellPainter);
}
