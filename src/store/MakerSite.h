#pragma once
#include <QString>

// Pages of the maker's web site. Their addresses follow "Services"/"MakerSite"; while it is empty
// there is no maker page at all and every address below is empty.
enum class TMakerPage {
    Home,
    Contact,
    Donate,
    HelpWiki,
    CurrencyHelp,
    Download,
    BuildText,   // the published build number, plain text
};

QString MakerPageAddress(TMakerPage APage);
// True when a maker site is set.
bool HasMakerSite();
