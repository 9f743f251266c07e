/*
 * Holds the quote book the price services share. TStockQuote carries one symbol's figures: it
 * reads its description from the current row of the bound cursor and writes price, change and
 * other figures back to that row. TQuoteGrabberBase owns the quotes in a vector with a
 * symbol-to-index hash, and fills them from the cursor through ReadQuoteFromDataSet. UpdatePrices
 * walks every quote, calling the overridden UpdatePrice(TStockQuote*) under a time budget and a
 * stop check, and WritePositionPrice writes the quote of whatever row is current. Quotes, index,
 * the bound cursor, the price times and one lazily made HTTP client are the state these calls
 * share.
 */
#include "QuoteGrabberBase.h"
#include "CurrencyConverter.h"
#include "HttpClient.h"
#include "base/WorkInProgress.h"
#include "store/Cursor.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include "store/Settings.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <QScopeGuard>

// The match is exact and case-sensitive, so lower-case or empty text gives itUnknown.
TInvestmentType InvestmentTypeOfQuoteType(const QString &AQuoteType)
{
    if (AQuoteType == QLatin1String("EQUITY"))
        return itEquity;
    if (AQuoteType == QLatin1String("ETF"))
        return itETF;
    if (AQuoteType == QLatin1String("MUTUALFUND"))
        return itMutualFund;
    if (AQuoteType == QLatin1String("FUTURE"))
        return itFuture;
    return itUnknown;
}

// A stored code outside itUnknown..itFuture reads as itUnknown, so a database integer never
// becomes an enum value outside that range.
TInvestmentType InvestmentTypeOfCode(int ACode)
{
    return ACode >= itUnknown && ACode <= itFuture ? TInvestmentType(ACode) : itUnknown;
}

// ---------------------------------------------------------------- TStockQuote

TStockQuote::TStockQuote(TQuoteGrabberBase *AQuoteGrabber, TTableCursor *ADataset, const QString &APortfolioCurrencyCode)
    : PortfolioCurrencyCode(APortfolioCurrencyCode), FDataset(ADataset), FQuoteGrabber(AQuoteGrabber)
{
    // ClearData resets figures and state only; the symbols, type and name are set by the caller
    // after construction.
    ClearData();
}

// PortfolioSymbol, YahooSymbol, SecurityName, InvestmentType, Country, CurrencyCode and
// PortfolioCurrencyCode are left as they are.
void TStockQuote::ClearData()
{
    Price = Change = Volume = PE = FwdPE = PBook = EPS = FwdEPS = DivYield = MkCap = 0;
    FYear = 0;
    Sector.clear();
    Notes.clear();
    UpdateSuccess = false;
    PriceTime = QDateTime();
    LastError.clear();
}

// PortfolioCurrencyCode, Country, LastError and the cursor and book pointers are not copied; the
// destination keeps its own.
void TStockQuote::AssignTo(TStockQuote &ADest) const
{
    ADest.PortfolioSymbol = PortfolioSymbol;
    ADest.YahooSymbol = YahooSymbol;
    ADest.InvestmentType = InvestmentType;
    ADest.SecurityName = SecurityName;
    ADest.Sector = Sector;
    ADest.Price = Price;
    ADest.Change = Change;
    ADest.Volume = Volume;
    ADest.PE = PE;
    ADest.FwdPE = FwdPE;
    ADest.PBook = PBook;
    ADest.EPS = EPS;
    ADest.FwdEPS = FwdEPS;
    ADest.DivYield = DivYield;
    ADest.MkCap = MkCap;
    ADest.FYear = FYear;
    ADest.CurrencyCode = CurrencyCode;
    ADest.Notes = Notes;
    ADest.UpdateSuccess = UpdateSuccess;
    ADest.PriceTime = PriceTime;
}

// Reads from FDataset's current row, so the caller must position the cursor first; CurrencyCode
// may come back empty, which ReadQuoteFromDataSet fills in.
void TStockQuote::ReadDescription()
{
    TTableCursor &d = *FDataset;
    PortfolioSymbol = d.FieldByName(ColumnNames::SYMBOL_).AsString();
    YahooSymbol = TQuoteGrabberBase::ServiceSymbol(PortfolioSymbol);
    SecurityName = d.FieldByName(ColumnNames::STOCK_NAME).AsString();
    InvestmentType = InvestmentTypeOfCode(d.FieldByName(ColumnNames::INVESTMENT_TYPE).AsInteger());
    Country = d.FieldByName(ColumnNames::COUNTRY).AsString();
    CurrencyCode = d.FieldByName(ColumnNames::CURRENCY_CODE).AsString();
}

QString TStockQuote::RowPortfolioCurrencyCode() const
{
    // One symbol held in portfolios of different currencies has one quote: the row's own portfolio
    // (the master of the positions cursor) decides, not the portfolio the quote was first read in.
    TTableCursor *portfolio = FDataset->Master();
    // An inactive or empty master, or one without CURRENCY_CODE, falls back to the currency the
    // quote was created with.
    if (portfolio && portfolio->Active() && !portfolio->IsEmpty())
        if (TField *currency = portfolio->FindField(ColumnNames::CURRENCY_CODE))
            return currency->AsString();
    return PortfolioCurrencyCode;
}

namespace {
// Zero becomes NULL, so a figure the service did not give shows blank rather than as 0.
void SetFigure(TTableCursor &ADataSet, const QString &AField, double AValue)
{
    TField &f = ADataSet.FieldByName(AField);
    if (AValue == 0)
        f.Clear();
    else
        f.SetAsFloat(AValue);
}
} // namespace

// Writes nothing unless the last fetch succeeded. TPostOrCancel settles any edit when it leaves
// scope, including on an exception.
void TStockQuote::WriteData(bool PricesOnly)
{
    if (!UpdateSuccess)
        return;
    TTableCursor &d = *FDataset;
    // A half-written row is not left behind to be posted by the next move of the cursor.
    TPostOrCancel row(d);
    // Manual quotes only mark the row as manual, and only edit it when the stored type differs, so
    // an unchanged row is not posted.
    if (InvestmentType == itManual) {
        if (d.FieldByName(ColumnNames::INVESTMENT_TYPE).AsInteger() != itManual) {
            d.Edit();
            d.FieldByName(ColumnNames::INVESTMENT_TYPE).SetAsInteger(itManual);
            d.Post();
        }
        return;
    }
    // A zero price writes nothing, not even the price time.
    if (Price == 0)
        return;

    d.Edit();
    d.FieldByName(ColumnNames::LAST_).SetAsFloat(Price);
    // A row with QUANTITY gets the holding's change in its portfolio's currency: 200 shares with a
    // change of 0.35 give 70 in the quote's currency, then converted. A row without it gets the
    // per-share change as is.
    if (TField *quantity = d.FindField(ColumnNames::QUANTITY)) {
        const TMoney change = TMoney::FromDouble(FloatOrZero(*quantity) * Change);
        d.FieldByName(ColumnNames::TODAY_CHANGE)
            .SetAsMoney(FQuoteGrabber->CurrencyConverter()->ToPortfolioCurrency(RowPortfolioCurrencyCode(), CurrencyCode, change));
    } else {
        d.FieldByName(ColumnNames::TODAY_CHANGE).SetAsFloat(Change);
    }
    // With PricesOnly only LAST_ and TODAY_CHANGE are written.
    if (!PricesOnly) {
        SetFigure(d, QStringLiteral("PE"), PE);
        SetFigure(d, QStringLiteral("FWD_PE"), FwdPE);
        SetFigure(d, QStringLiteral("EPS"), EPS);
        SetFigure(d, QStringLiteral("FWD_EPS"), FwdEPS);
        SetFigure(d, QStringLiteral("YIELD"), DivYield);
        // A zero FYear means no earnings date and clears the column.
        if (FYear == 0)
            d.FieldByName(ColumnNames::FINANCIAL_YEAR).Clear();
        else
            d.FieldByName(ColumnNames::FINANCIAL_YEAR).SetAsDateTime(FYear);
        SetFigure(d, QStringLiteral("MARKET_CAP"), MkCap);
        d.FieldByName(ColumnNames::CURRENCY_CODE).SetAsString(CurrencyCode);
        TField &notes = d.FieldByName(ColumnNames::NOTES);
        // Notes only fill an empty cell; text already in the row is never overwritten.
        if (notes.AsString().isEmpty() && !Notes.isEmpty())
            notes.SetAsString(Notes);
        if (!Sector.isEmpty())
            d.FieldByName(ColumnNames::SECTOR).SetAsString(Sector);
    }
    // The time is stored only after Post succeeds, so a failed post leaves the old time.
    d.Post();
    // The price's time goes with it, in the same transaction as the row.
    if (FQuoteGrabber && PriceTime.isValid())
        FQuoteGrabber->PriceTimes().Store(PortfolioSymbol, PriceTime);
}

// ---------------------------------------------------------------- TQuoteGrabberBase

TQuoteGrabberBase::TQuoteGrabberBase(QObject *AOwner)
    : QObject(AOwner), FCurrencyConverter(new TCurrencyConverter(this)), FRequestTimeoutMs(THttpClient::DefaultTimeoutMs)
{
}

TQuoteGrabberBase::~TQuoteGrabberBase() = default;

// A null cursor keeps the previous price-times list.
void TQuoteGrabberBase::SetDataSet(TTableCursor *ADataSet)
{
    FDataSet = ADataSet;
    if (ADataSet)
        FPriceTimes.SetList(ADataSet->Connection(), ADataSet->TableName());
}

// Gives text such as "12 updated, 1 skipped (manual), 2 failed".
QString TPriceRunSummary::CountsText() const
{
    return QStringLiteral("%1 updated, %2 skipped (manual), %3 failed").arg(Updated).arg(Skipped).arg(Failed);
}

// Reasons keep first-seen order. Failures (A,x), (B,y), (C,x) give "Failed: A, C (x)" then
// "Failed: B (y)".
QStringList TPriceRunSummary::Lines() const
{
    QStringList lines{ QStringLiteral("Prices: ") + CountsText() };
    // One line per reason: a service that is down fails every symbol for the same reason.
    QStringList reasons;
    QHash<QString, QStringList> symbols;
    for (const auto &failure : Failures) {
        if (!symbols.contains(failure.second))
            reasons << failure.second;
        symbols[failure.second] << failure.first;
    }
    for (const QString &reason : std::as_const(reasons))
        lines << QStringLiteral("Failed: %1 (%2)").arg(symbols.value(reason).join(QStringLiteral(", ")), reason);
    return lines;
}

// The dialog accepts only pages under the current quote-page prefix.
void TQuoteGrabberBase::SetSearchTIDNDlg(TQuoteSearch *ADialog)
{
    FSearchTIDNDlg = ADialog;
    if (FSearchTIDNDlg)
        FSearchTIDNDlg->SetValidURL(QuotePagePrefix());
}

// Without the data module the portfolio symbol is used unchanged.
QString TQuoteGrabberBase::ServiceSymbol(const QString &APortfolioSymbol)
{
    return DataModulePortfolo ? DataModulePortfolo->CheckDefaultExchange(APortfolioSymbol) : APortfolioSymbol;
}

QString TQuoteGrabberBase::QuotePagePrefix()
{
    return ServiceAddress(SettingNames::QuotePageBase) + QStringLiteral("/quote/");
}

TStockQuote *TQuoteGrabberBase::QuoteAdd(const QString &APortfolioSymbol, TInvestmentType AInvestmentType,
                                         const QString &APortfolioCurrencyCode)
{
    // An existing quote is returned untouched; the type and currency passed in are then ignored.
    if (TStockQuote *existing = QuoteFind(APortfolioSymbol))
        return existing;
    auto quote = std::make_unique<TStockQuote>(this, FDataSet, APortfolioCurrencyCode);
    quote->PortfolioSymbol = APortfolioSymbol;
    quote->YahooSymbol = ServiceSymbol(APortfolioSymbol);
    quote->InvestmentType = AInvestmentType;
    FQuotes.push_back(std::move(quote));
    IndexQuote(QuoteCount() - 1);
    return FQuotes.back().get();
}

void TQuoteGrabberBase::QuoteRemove(TStockQuote *AQuote)
{
    auto it = std::find_if(FQuotes.begin(), FQuotes.end(), [AQuote](const auto &q) { return q.get() == AQuote; });
    // Erasing shifts every later index, so the whole index is rebuilt.
    if (it != FQuotes.end()) {
        FQuotes.erase(it);
        RebuildIndex();
    }
}

void TQuoteGrabberBase::QuotesClear()
{
    FQuotes.clear();
    FIndex.clear();
}

// Must be called after the quote's PortfolioSymbol is set, since that is the key.
void TQuoteGrabberBase::IndexQuote(int AIndex)
{
    // The first quote of a symbol is the one found.
    if (!FIndex.contains(FQuotes[size_t(AIndex)]->PortfolioSymbol))
        FIndex.insert(FQuotes[size_t(AIndex)]->PortfolioSymbol, AIndex);
}

void TQuoteGrabberBase::RebuildIndex() const
{
    FIndex.clear();
    for (int i = 0; i < QuoteCount(); ++i)
        if (!FIndex.contains(FQuotes[size_t(i)]->PortfolioSymbol))
            FIndex.insert(FQuotes[size_t(i)]->PortfolioSymbol, i);
}

TStockQuote *TQuoteGrabberBase::QuoteFind(const QString &APortfolioSymbol) const
{
    // A symbol missing from the index returns null at once. An entry that is out of range or
    // points at a quote with another symbol causes one rebuild and one more lookup.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = FIndex.constFind(APortfolioSymbol);
        if (it == FIndex.constEnd())
            return nullptr;
        if (it.value() < QuoteCount() && FQuotes[size_t(it.value())]->PortfolioSymbol == APortfolioSymbol)
            return FQuotes[size_t(it.value())].get();
        // A symbol changed behind the book's back: index afresh.
        RebuildIndex();
    }
    return nullptr;
}

// One quote per symbol. A symbol in several rows re-reads its description each time, so the last
// row's description wins, while PortfolioCurrencyCode stays the first row's.
TStockQuote *TQuoteGrabberBase::ReadQuoteFromDataSet(const QString &APortfolioCurrencyCode)
{
    const QString symbol = FDataSet->FieldByName(ColumnNames::SYMBOL_).AsString();
    TStockQuote *quote = QuoteFind(symbol);
    const bool added = !quote;
    if (added) {
        FQuotes.push_back(std::make_unique<TStockQuote>(this, FDataSet, APortfolioCurrencyCode));
        quote = FQuotes.back().get();
    }
    quote->ReadDescription();
    // Indexed only after ReadDescription, because that is where PortfolioSymbol is set.
    if (added)
        IndexQuote(QuoteCount() - 1);
    // A row without its own currency is taken to be in the portfolio's currency.
    if (quote->CurrencyCode.isEmpty())
        quote->CurrencyCode = APortfolioCurrencyCode;
    return quote;
}

void TQuoteGrabberBase::WritePositionPrice(bool PricesOnly)
{
    // The quote is found by the current row's symbol, so the caller moves the cursor to each row
    // before calling.
    if (TStockQuote *quote = QuoteFind(FDataSet->FieldByName(ColumnNames::SYMBOL_).AsString()))
        quote->WriteData(PricesOnly);
}

void TQuoteGrabberBase::UpdatePrice()
{
    TStockQuote *quote = QuoteFind(FDataSet->FieldByName(ColumnNames::SYMBOL_).AsString());
    if (!quote)
        return;
    const QString symbol = quote->PortfolioSymbol;
    CreateHTTPPrices();
    // A single fetch gets its own budget and cannot be stopped by the run's stop request.
    LimitRequests(SingleUpdateBudgetMs, false);
    {
        // The guard ends the limits even when UpdatePrice throws.
        const auto limits = qScopeGuard([this] { EndRequestLimits(); });
        quote->LastError.clear();
        UpdatePrice(quote);
    }
    if (!quote->UpdateSuccess)
        return;
    // The request kept the window alive: the user may have moved to another row meanwhile.
    if (FDataSet->FieldByName(ColumnNames::SYMBOL_).AsString() != symbol
        && !FDataSet->Locate(ColumnNames::SYMBOL_, symbol))
        return;
    // Writes every figure, not just the price.
    quote->WriteData(false);
}

QString TQuoteGrabberBase::WebSearchURL(const QString &ASearchValue) const
{
    // An empty search opens the quote site's front page.
    if (ASearchValue.isEmpty())
        return ServiceAddress(SettingNames::QuotePageBase) + QStringLiteral("/");
    return QuotePagePrefix() + ASearchValue;
}

TStockQuote *TQuoteGrabberBase::SearchStockQuote(const QString &ATIDM, bool CreateNewIfNotFound,
                                                 const QString &APortfolioCurrencyCode)
{
    if (!FSearchTIDNDlg)
        return nullptr;
    // The quote site may have been changed in the settings since the dialog was handed in.
    const QString prefix = QuotePagePrefix();
    // The prefix is read again here, so a changed setting takes effect.
    FSearchTIDNDlg->SetValidURL(prefix);
    if (!FSearchTIDNDlg->Execute(prefix + ServiceSymbol(ATIDM)))
        return nullptr;
    const QString body = FSearchTIDNDlg->PageBody();
    // head and tail are the page's text split around its quote data; ReadQuoteSummary reads
    // figures from both.
    QString head, tail, name, symbol;
    TInvestmentType kind = itUnknown;
    if (HasQuoteData(body)) {
        SplitQuotePageText(body, head, tail);
        ReadQuoteIdentity(tail, name, symbol, kind);
    }
    // Without the page's own data a quote would get an empty symbol: the address names it instead.
    if (symbol.isEmpty())
        return SearchByAddress(FSearchTIDNDlg->PageAddress(), CreateNewIfNotFound, APortfolioCurrencyCode);

    // An existing quote keeps its description; only a new one takes the page's name and kind.
    TStockQuote *quote = QuoteFind(symbol);
    if (!quote && CreateNewIfNotFound) {
        FQuotes.push_back(std::make_unique<TStockQuote>(this, FDataSet, APortfolioCurrencyCode));
        quote = FQuotes.back().get();
        quote->InvestmentType = kind;
        quote->YahooSymbol = symbol;
        quote->PortfolioSymbol = symbol;
        quote->SecurityName = name;
        IndexQuote(QuoteCount() - 1);
    }
    if (quote)
        ReadQuoteSummary(quote, tail, head);
    return quote;
}

// A known symbol is refreshed and returned even if the refresh fails. A new quote joins the book
// only if its fetch succeeded.
TStockQuote *TQuoteGrabberBase::SearchByAddress(const QString &AAddress, bool CreateNewIfNotFound,
                                                const QString &APortfolioCurrencyCode)
{
    const QString symbol = QuoteSymbolOfAddress(AAddress);
    if (symbol.isEmpty()) {
        emit StatusText(QStringLiteral("No quote found on the page ") + AAddress);
        return nullptr;
    }
    if (TStockQuote *found = QuoteFind(symbol)) {
        UpdatePrice(found);
        if (!found->UpdateSuccess)
            emit StatusText(QStringLiteral("No figures could be fetched for ") + symbol);
        return found;
    }
    if (!CreateNewIfNotFound)
        return nullptr;
    auto quote = std::make_unique<TStockQuote>(this, FDataSet, APortfolioCurrencyCode);
    quote->PortfolioSymbol = symbol;
    quote->YahooSymbol = symbol;
    UpdatePrice(quote.get());
    if (!quote->UpdateSuccess) {
        emit StatusText(QStringLiteral("No quote found for ") + symbol);
        return nullptr;
    }
    FQuotes.push_back(std::move(quote));
    IndexQuote(QuoteCount() - 1);
    return FQuotes.back().get();
}

QString TQuoteGrabberBase::QuoteSymbolOfAddress(const QString &AAddress)
{
    const QString path = QUrl::fromUserInput(AAddress.trimmed()).path();
    const QString marker = QStringLiteral("/quote/");
    const int at = path.indexOf(marker);
    if (at < 0)
        return QString();
    QString symbol = path.mid(at + marker.size());
    const int slash = symbol.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        symbol.truncate(slash);
    return symbol.trimmed().toUpper();
}

void TQuoteGrabberBase::AssignTo(TQuoteGrabberBase *ADest) const
{
    // Copying a book onto itself would clear it first, so self and null are skipped.
    if (!ADest || ADest == this)
        return;
    ADest->QuotesClear();
    for (const auto &q : FQuotes) {
        // QuoteAdd keeps one quote per symbol, so duplicate source symbols merge into the first
        // copy.
        TStockQuote *copy = ADest->QuoteAdd(q->PortfolioSymbol, q->InvestmentType, q->PortfolioCurrencyCode);
        q->AssignTo(*copy);
    }
}

void TQuoteGrabberBase::AddLogLine(const QString &ALine) const
{
    // Lines are dropped when no progress dialog is attached.
    if (FPricesProgressDlg)
        FPricesProgressDlg->AddLogLine(ALine);
}

// ---------------------------------------------------------------- update run

void TQuoteGrabberBase::SetIdHTTPPrices(THttpClient *AClient)
{
    // Setting the same client again is a no-op and does not reapply the timeout.
    if (FIdHTTPPrices == AClient)
        return;
    // Later, not now: a request of the old client may still be waiting further up the stack.
    if (FIdHTTPPrices)
        FIdHTTPPrices->deleteLater();
    FIdHTTPPrices = AClient;
    if (FIdHTTPPrices) {
        FIdHTTPPrices->setParent(this);
        FIdHTTPPrices->SetDefaultTimeout(FRequestTimeoutMs);
    }
}

void TQuoteGrabberBase::SetRequestTimeout(int AMs)
{
    // Zero or negative falls back to the client's default.
    FRequestTimeoutMs = AMs > 0 ? AMs : THttpClient::DefaultTimeoutMs;
    if (FIdHTTPPrices)
        FIdHTTPPrices->SetDefaultTimeout(FRequestTimeoutMs);
}

void TQuoteGrabberBase::CreateHTTPPrices()
{
    // Only made once; later calls reuse it until SetIdHTTPPrices(nullptr) drops it.
    if (FIdHTTPPrices)
        return;
    auto *client = new THttpClient(this);
    client->SetDefaultAccept(THttpClient::BrowserAccept);
    SetIdHTTPPrices(client);
}

void TQuoteGrabberBase::WaitWithMessages(quint32 AInterval)
{
    // A pending stop skips the wait entirely, so a stopped run never sleeps out its interval.
    if (WorkState().StopRequested())
        return;
    const TWaitScope waiting;
    // A zero interval only lets queued events run once.
    if (AInterval == 0) {
        QCoreApplication::processEvents();
        return;
    }
    // The loop ends on the timer or on a stop request, whichever comes first.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(AInterval), &loop, &QEventLoop::quit);
    connect(&WorkState(), &TWorkState::StopRequestedSignal, &loop, &QEventLoop::quit);
    loop.exec();
}

void TQuoteGrabberBase::LimitRequests(int ABudgetMs, bool AStoppable)
{
    // Without a client there is nothing to limit, so callers create it first.
    THttpClient *client = FIdHTTPPrices;
    if (!client)
        return;
    client->SetDeadline(QDeadlineTimer(ABudgetMs));
    client->SetGiveUpAfterTimeouts(GiveUpAfterTimeouts);
    // Hosts given up on in an earlier run are tried again.
    client->ResetGivenUpHosts();
    if (AStoppable)
        client->SetCancelCheck([this] { return RunStopped(); });
    else
        client->SetCancelCheck({});
}

// Stopped either by the shared work state or by the progress dialog's abort.
bool TQuoteGrabberBase::RunStopped() const
{
    return WorkState().StopRequested() || (FPricesProgressDlg && FPricesProgressDlg->Aborted());
}

void TQuoteGrabberBase::EndRequestLimits()
{
    // The client may have been released (and another made) while the requests ran.
    if (THttpClient *client = FIdHTTPPrices) {
        client->SetCancelCheck({});
        // Later requests through the same client are no longer bounded or cancellable.
        client->SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    }
}

bool TQuoteGrabberBase::UpdatePrices()
{
    // Requests keep the event loop running, so a second run could be asked for meanwhile.
    if (FRunning)
        return false;
    // The guard clears FRunning on every return, stopped or not.
    FRunning = true;
    const auto running = qScopeGuard([this] { FRunning = false; });

    CreateHTTPPrices();
    const int count = QuoteCount();
    // Without a configured budget, DefaultRunBudgetMs scales the budget with the number of quotes.
    LimitRequests(FRunBudgetMs > 0 ? FRunBudgetMs : DefaultRunBudgetMs(count), true);
    const auto limits = qScopeGuard([this] { EndRequestLimits(); });
    TPriceRunSummary summary;
    if (FPricesProgressDlg)
        FPricesProgressDlg->StartRun(count);
    for (int i = 0; i < count; ++i) {
        // A stop returns false with no summary and no write-back.
        if (RunStopped())
            return false;
        if (i > 0)
            WaitWithMessages(FPriceRequestInterval);
        // The wait runs the event loop, so quotes may have been removed meanwhile and the count is
        // checked again.
        if (i >= QuoteCount())
            break;
        TStockQuote *quote = Quotes(i);
        if (quote->InvestmentType == itManual) {
            ++summary.Skipped;
        } else {
            quote->LastError.clear();
            UpdatePrice(quote);
            // Success is judged by an empty LastError, not by UpdateSuccess.
            if (quote->LastError.isEmpty()) {
                ++summary.Updated;
            } else {
                ++summary.Failed;
                summary.Failures.append({ quote->YahooSymbol, quote->LastError });
            }
        }
        if (RunStopped())
            return false;
        if (FPricesProgressDlg)
            FPricesProgressDlg->StepIt();
    }
    // Only a completed run replaces the last summary.
    FLastRunSummary = summary;
    if (FPricesProgressDlg) {
        for (const QString &line : summary.Lines())
            FPricesProgressDlg->AddLogLine(line);
        FPricesProgressDlg->RunSummary(summary);
        FPricesProgressDlg->FinishRun();
    }
    // A completed run releases the client (deleted later), so the next run makes a new one; a
    // stopped run keeps it.
    SetIdHTTPPrices(nullptr);
    return true;
}
