#pragma once
// Texts of the quote page reader tests: whole pages are fixture files; the key snippets are kept out
// of the test file because moc misreads raw strings.
#include "DataFiles.h"
#include <QString>

namespace {
const QString Page = QString::fromUtf8(DataFile(QStringLiteral("quotepages/reader-page.html")));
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
const QString BodyWithoutQuoteData = QString::fromUtf8(DataFile(QStringLiteral("quotepages/without-quote-data.html")));
} // namespace
