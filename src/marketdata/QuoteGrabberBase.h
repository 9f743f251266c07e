#pragma once
#include "PriceTimes.h"
#include "base/DateUtil.h"
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TCurrencyConverter;
class THttpClient;
class TQuoteGrabberBase;
class TTableCursor;

// Kinds of security, as stored in the INVESTMENT_TYPE columns.
enum TInvestmentType : quint8 {
    itUnknown = 0,
    itManual = 1,          // prices are entered by hand; update runs skip it
    itEquity = 2,
    itETF = 3,
    itRetailBond = 4,
    itMutualFund = 5,
    itCoveredWarrant = 6,
    itDebt = 7,
    itFuture = 8,
};

// The quote service's kind names: EQUITY, ETF, MUTUALFUND, FUTURE; anything else is itUnknown.
TInvestmentType InvestmentTypeOfQuoteType(const QString &AQuoteType);
// Stored integer to kind; codes outside 0..8 read as itUnknown.
TInvestmentType InvestmentTypeOfCode(int ACode);

// What a completed update run did with its quotes.
struct TPriceRunSummary
{
    int Updated = 0;
    int Skipped = 0;   // priced by hand
    int Failed = 0;
    QList<QPair<QString, QString>> Failures;   // service symbol, reason, in book order

    // "12 updated, 1 skipped (manual), 2 failed"
    QString CountsText() const;
    // The counts, then for each reason the symbols that failed for it.
    QStringList Lines() const;
};

// What an update run needs of its progress window. The window itself is a dialog of the UI.
class TPricesProgress
{
public:
    virtual ~TPricesProgress() = default;
    // Bar at 0 with ACount steps, log emptied, window shown (a hidden window resets its Stop
    // button and abort flag as it shows).
    virtual void StartRun(int ACount) = 0;
    virtual void AddLogLine(const QString &ALine) = 0;
    virtual void StepIt() = 0;
    // True once the user confirmed a stop.
    virtual bool Aborted() const = 0;
    // End of a completed run: closes the window when "Close when finished" is ticked, otherwise
    // turns its Stop button into Close.
    virtual void FinishRun() = 0;
    // What the completed run did, given just before FinishRun. A window that shows it stays open
    // when a quote failed, so that the reasons are read.
    virtual void RunSummary(const TPriceRunSummary &ASummary) { Q_UNUSED(ASummary) }
};

// What the book needs of the symbol search dialog.
class TQuoteSearch
{
public:
    virtual ~TQuoteSearch() = default;
    // The address prefix by which the dialog recognises a quote page.
    virtual void SetValidURL(const QString &AURL) = 0;
    // Shows the dialog modally on AURL; true when the user accepted a page with OK.
    virtual bool Execute(const QString &AURL) = 0;
    // The accepted page, its loading stopped: the body's HTML (empty without a document).
    virtual QString PageBody() = 0;
    // The address of the accepted page.
    virtual QString PageAddress() const = 0;
};

// One security of a quote book: its identity and latest market figures. Figures of 0 mean "no value".
class TStockQuote
{
public:
    TStockQuote(TQuoteGrabberBase *AQuoteGrabber, TTableCursor *ADataset, const QString &APortfolioCurrencyCode);

    void ClearData();
    // Copies identity, figures, currency, notes and the success flag; ADest keeps its book, cursor,
    // portfolio currency, country and operating cash flow.
    void AssignTo(TStockQuote &ADest) const;
    // Identity from the current row of the bound cursor.
    void ReadDescription();
    // Figures into the current row of the bound cursor (the row whose SYMBOL_ is PortfolioSymbol).
    void WriteData(bool PricesOnly);

    TTableCursor *DataSet() const { return FDataset; }
    TQuoteGrabberBase *QuoteGrabber() const { return FQuoteGrabber; }
    // The currency money figures of the current row are kept in: its portfolio's when the bound
    // cursor follows the portfolios, otherwise PortfolioCurrencyCode.
    QString RowPortfolioCurrencyCode() const;

    TInvestmentType InvestmentType = itUnknown;
    QString SecurityName;
    QString Sector;
    QString YahooSymbol;
    // The quote's key in its book: set before the book holds the quote, not changed after.
    QString PortfolioSymbol;
    QString PortfolioCurrencyCode;
    QString CurrencyCode;
    double Price = 0;
    double Change = 0;
    double Volume = 0;
    double PE = 0;
    double FwdPE = 0;
    double PBook = 0;
    double EPS = 0;
    double FwdEPS = 0;
    double DivYield = 0;
    double MkCap = 0;
    TDateTime FYear = 0;   // 0: no date
    double OpCash = 0;
    QString Country;
    QString Notes;
    bool UpdateSuccess = false;
    // When a quote source last filled the figures (UTC); invalid while never.
    QDateTime PriceTime;
    // Why the last fetch left the quote as it was; empty after a fetch that filled it.
    QString LastError;

private:
    TTableCursor *FDataset;
    TQuoteGrabberBase *FQuoteGrabber;
};

// A quote book: one TStockQuote per followed symbol, bound to the positions or the watch-list
// cursor. Fetching one quote is left to a subclass. The book owns its quotes and its converter.
class TQuoteGrabberBase : public QObject
{
    Q_OBJECT
public:
    explicit TQuoteGrabberBase(QObject *AOwner = nullptr);
    ~TQuoteGrabberBase() override;

    TCurrencyConverter *CurrencyConverter() const { return FCurrencyConverter; }

    TTableCursor *DataSet() const { return FDataSet; }
    void SetDataSet(TTableCursor *ADataSet);
    // When each price of the bound table was last fetched.
    TPriceTimes &PriceTimes() { return FPriceTimes; }
    const TPriceTimes &PriceTimes() const { return FPriceTimes; }
    TPricesProgress *PricesProgressDlg() const { return FPricesProgressDlg; }
    void SetPricesProgressDlg(TPricesProgress *ADialog) { FPricesProgressDlg = ADialog; }
    TQuoteSearch *SearchTIDNDlg() const { return FSearchTIDNDlg; }
    void SetSearchTIDNDlg(TQuoteSearch *ADialog);

    // Pause between two requests of a run, in milliseconds.
    quint32 PriceRequestInterval() const { return FPriceRequestInterval; }
    void SetPriceRequestInterval(quint32 AMs) { FPriceRequestInterval = AMs; }
    int AfterPageLoadInterval() const { return FAfterPageLoadInterval; }
    void SetAfterPageLoadInterval(int AMs) { FAfterPageLoadInterval = AMs; }

    // The book's quotes, in order of insertion.
    int QuoteCount() const { return int(FQuotes.size()); }
    TStockQuote *Quotes(int AIndex) const { return FQuotes.at(size_t(AIndex)).get(); }

    TStockQuote *QuoteAdd(const QString &APortfolioSymbol, TInvestmentType AInvestmentType,
                          const QString &APortfolioCurrencyCode);
    void QuoteRemove(TStockQuote *AQuote);
    void QuotesClear();
    // The first quote whose PortfolioSymbol equals APortfolioSymbol exactly; null when none.
    TStockQuote *QuoteFind(const QString &APortfolioSymbol) const;
    // The quote of the bound cursor's current row, made when missing, its identity read from the row.
    TStockQuote *ReadQuoteFromDataSet(const QString &APortfolioCurrencyCode);
    // Writes the current row's quote, if the book has one.
    void WritePositionPrice(bool PricesOnly);

    // Fetches the current row's quote and writes it when the fetch succeeded (within
    // SingleUpdateBudgetMs); the quote's LastError says why when it did not.
    void UpdatePrice();
    // Fetches one quote: leaves it unchanged, with the reason in its LastError, when nothing could
    // be had; otherwise fills it, sets UpdateSuccess and PriceTime and empties LastError; leaves
    // itManual quotes alone.
    virtual void UpdatePrice(TStockQuote *AQuote) = 0;
    // Quote page of ASearchValue, or the quote site's home page when it is empty.
    virtual QString WebSearchURL(const QString &ASearchValue) const;

    // Opens the quote page of ATIDM in the search dialog; after OK, the quote the page names (found
    // in the book, or made and appended when CreateNewIfNotFound) with the page's figures. A page
    // without quote data gives the symbol of its address, filled through UpdatePrice. Null when
    // cancelled or nothing was found (StatusText says why).
    TStockQuote *SearchStockQuote(const QString &ATIDM, bool CreateNewIfNotFound, const QString &APortfolioCurrencyCode);
    // The symbol in a quote-page address (the path segment after "/quote/"), upper-cased; empty when none.
    static QString QuoteSymbolOfAddress(const QString &AAddress);

    // Replaces ADest's quotes by copies of this book's.
    void AssignTo(TQuoteGrabberBase *ADest) const;

    // The update run: fetches every quote in book order with progress in PricesProgressDlg. True
    // when every quote was visited, false when the user stopped the run (or a run was already going).
    // Stop ends the request in flight; the run as a whole lasts at most its budget, after which the
    // remaining quotes fail at once, as do the requests to a host that timed out
    // GiveUpAfterTimeouts times in a row.
    bool UpdatePrices();
    bool Running() const { return FRunning; }
    // What the last completed run did.
    const TPriceRunSummary &LastRunSummary() const { return FLastRunSummary; }
    // Time allowed to a run; 0 (the default) gives DefaultRunBudgetMs of its number of quotes.
    void SetRunBudget(int AMs) { FRunBudgetMs = AMs; }
    static int DefaultRunBudgetMs(int AQuoteCount) { return 60000 + 3000 * qMin(AQuoteCount, 1000000); }
    static constexpr int GiveUpAfterTimeouts = 2;
    static constexpr int SingleUpdateBudgetMs = 60000;
    // Makes sure the book has its HTTP client for quote requests.
    void CreateHTTPPrices();
    // The book's client for quote requests; null between runs until one is needed. A client handed
    // in is owned by the book, which releases it at the end of each completed run.
    THttpClient *IdHTTPPrices() const { return FIdHTTPPrices; }
    void SetIdHTTPPrices(THttpClient *AClient);
    // Time-out of each quote request (30 s unless set); applies to the client in use and to later ones.
    void SetRequestTimeout(int AMs);
    int RequestTimeout() const { return FRequestTimeoutMs; }
    // Waits AInterval milliseconds while the event loop keeps running.
    static void WaitWithMessages(quint32 AInterval);

    // The quote page reader: the quote data of a quote page's body text, cut in two at the quote-type
    // entry (head before it, tail from it on), and the values read from them by plain text search.
    static void SplitQuotePageText(const QString &ABodyHtml, QString &AHead, QString &ATail);
    static QString ExtractValue(const QString &AText, const QString &AKey, const QString &AOpenMarker,
                                const QString &ACloseMarker);
    static void ReadQuoteIdentity(const QString &ATail, QString &AName, QString &ASymbol, TInvestmentType &AType);
    static void ReadQuoteSummary(TStockQuote *AQuote, const QString &ATail, const QString &AHead);
    // A key's JSON string value in AText, its escapes decoded; empty when missing or not a string.
    static QString ExtractTextValue(const QString &AText, const QString &AKey);
    // True when the body text holds the quote data of a quote page.
    static bool HasQuoteData(const QString &ABodyHtml);
    static double PageNumber(const QString &AValue);
    static TDateTime PageDate(const QString &AValue);

    // The service symbol of a portfolio symbol under the current portfolio's default exchange.
    static QString ServiceSymbol(const QString &APortfolioSymbol);
    // Base address of the quote pages followed by "/quote/".
    static QString QuotePagePrefix();

signals:
    // A line for the status bar (a search that found nothing).
    void StatusText(const QString &AText);

protected:
    void AddLogLine(const QString &ALine) const;

private:
    // Bounds the client's requests to ABudgetMs from now, gives up hosts that keep timing out, and
    // ties the requests to the progress window's Stop when AStoppable. EndRequestLimits lifts it.
    void LimitRequests(int ABudgetMs, bool AStoppable);
    void EndRequestLimits();
    // The run is to end: its progress window's Stop was confirmed, or the program is closing.
    bool RunStopped() const;
    void IndexQuote(int AIndex);
    void RebuildIndex() const;
    TStockQuote *SearchByAddress(const QString &AAddress, bool CreateNewIfNotFound, const QString &APortfolioCurrencyCode);

    std::vector<std::unique_ptr<TStockQuote>> FQuotes;
    // Position of the first quote of each symbol: passes over every position look their quote up.
    mutable QHash<QString, int> FIndex;
    TTableCursor *FDataSet = nullptr;
    TPriceTimes FPriceTimes;
    TPriceRunSummary FLastRunSummary;
    int FRunBudgetMs = 0;
    TCurrencyConverter *FCurrencyConverter;
    TPricesProgress *FPricesProgressDlg = nullptr;
    TQuoteSearch *FSearchTIDNDlg = nullptr;
    THttpClient *FIdHTTPPrices = nullptr;
    int FRequestTimeoutMs;
    quint32 FPriceRequestInterval = 0;
    int FAfterPageLoadInterval = 3000;
    bool FRunning = false;
};
