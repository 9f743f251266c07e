#pragma once
// Page texts of the quote page reader tests, kept out of the test file: moc misreads raw strings.
#include <QString>

namespace {
const QString Page = QString::fromUtf8(
    R"(<div id="app"></div><script>root.App.main = {"context":{"dispatcher":{"stores":{"PageStore":{"currency":"EUR"},)"
    R"("QuoteSummaryStore":{"financialData":{"currentPrice":{"raw":72.5,"fmt":"72.50"},"forwardEps":{"raw":0.12,"fmt":"0.12"}},)"
    R"("defaultKeyStatistics":{"lastFiscalYearEnd":{"raw":1585612800,"fmt":"2020-03-31"},"trailingEps":{"raw":-0.05,"fmt":"-0.05"},)"
    R"("priceToBook":{"raw":0.35,"fmt":"0.35"}},"summaryProfile":{"sector":"Communication Services",)"
    "\"longBusinessSummary\":\"Vodafone provides services\\u002Fdata in Europe. It says \\\"hello\\\" to all.\"},"
    R"("price":{"regularMarketChange":{"raw":-1.2,"fmt":"-1.20"},"currency":"GBp","regularMarketPrice":{"raw":72.5,"fmt":"72.50"},)"
    R"("regularMarketVolume":{"raw":45000000,"fmt":"45M"}},"quoteType":{"exchange":"LSE","shortName":"VODAFONE GROUP",)"
    R"("longName":"Vodafone Group Plc","quoteType":"EQUITY","symbol":"VOD.L"},"summaryDetail":{"yield":{},"currency":"GBP",)"
    R"("trailingPE":{},"regularMarketVolume":{"raw":44000000,"fmt":"44M"},"marketCap":{"raw":152000000000,"fmt":"152B"},)"
    R"("forwardPE":{"raw":9.5,"fmt":"9.50"},"dividendYield":{"raw":0.045,"fmt":"4.50%"}}},)"
    R"("FinanceConfigStore":{"currency":"XXX","symbol":"ZZZ"}}}};</script>)");
const QString HeadStart = R"(QuoteSummaryStore":{"financialData")";
const QString HeadEnd = R"("fmt":"45M"}},")";
const QString TailStart = R"(quoteType":{"exchange":"LSE")";
const QString TailEnd = R"("4.50%"}}},")";
const QString NoSplitPage = R"(x"QuoteSummaryStore":{"a":1})";
const QString NumberText = R"("forwardPE":{"raw":9.5,"fmt":"9.50"})";
const QString EmptyObjectText = R"("yield":{},"x":{"raw":1,"fmt":"1"})";
const QString OtherKeyText = R"("a":{"raw":1,"fmt":"1"})";
const QString NoOpenMarkerText = R"("a":"n/a")";
const QString NoCloseMarkerText = R"("a":{"raw":1})";
const QString BorrowedNumberText = R"("trailingPE":"n/a","forwardPE":{"raw":9.5,"fmt":"9.50"})";
const QString TextValueText = R"("sector":"Energy","x":"y")";
const QString EmptyTextText = R"("s":"","t":"u")";
const QString BodyWithoutQuoteData = R"(<p>{"shortName":"Short","longName":"","quoteType":"ETF","symbol":"ABC","currency":"USD"}</p>)";
} // namespace
