/*
 * Checks three things about news sites: the default list read from the settings table, how a
 * stored address becomes the URL a tab opens, and which open views survive when the list is
 * replaced. Each slot that has a _data twin runs once per row of that table, and QFETCH and QTEST
 * read the row's columns by name.
 */
#include "TestDatabase.h"
#include "options/NewsSites.h"
#include "options/Preferences.h"
#include "store/Settings.h"
#include <QtTest>

Q_DECLARE_METATYPE(QList<TNewsSite>)
using TKept = QHash<QString, QString>;
// The alias lets the macro take the hash type, because the comma inside QHash<QString, QString>
// would otherwise split the macro argument in two. Both declarations let these types be used as
// test-data columns.
Q_DECLARE_METATYPE(TKept)

// The stored news sites, the address each tab opens, and which open views a new list keeps.
class TestNewsSites : public QObject
{
    Q_OBJECT

private slots:
    void storedSites()
    {
        TTestDatabase db;
        db.Module().FDTableSETTINGS->Open();
        QStringList lines;
        QVERIFY(ReadNewsLinksWithDefaults(lines));
        QStringList names;
        for (const TNewsSite &site : ReadNewsSites())
            names << site.Name;
        QCOMPARE(names, (QStringList{ "Bloomberg", "Financial Times", "MoneyCentral", "Wall Street Journal", "Yahoo" }));
        QCOMPARE(ReadNewsSites().first().Address, QStringLiteral("www.bloomberg.com"));

        WriteSetting("NewsLinks", "Markets", "news.example/markets");
        QCOMPARE(NewsSiteUrlOf("Markets"), QStringLiteral("https://news.example/markets"));
        // A name no longer stored opens the quote site's news page.
        WriteSetting("Services", "QuotePageBase", "http://127.0.0.1:9");
        QCOMPARE(NewsSiteUrlOf("Gone"), QStringLiteral("http://127.0.0.1:9/news"));
    }

    void siteUrl_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("url");
        QTest::newRow("host") << "www.ft.com" << "https://www.ft.com";
        QTest::newRow("host and path") << "www.msn.com/en-gb/money" << "https://www.msn.com/en-gb/money";
        QTest::newRow("own https") << "https://intranet.example/news" << "https://intranet.example/news";
        QTest::newRow("own http") << "HTTP://127.0.0.1:8080/a" << "HTTP://127.0.0.1:8080/a";
        QTest::newRow("other scheme is a host") << "file:///etc/passwd" << "https://file:///etc/passwd";
    }
    void siteUrl()
    {
        QFETCH(QString, stored);
        QTEST(NewsSiteUrl(stored), "url");
    }

    void keptViews_data()
    {
        QTest::addColumn<QList<TNewsSite>>("before");
        QTest::addColumn<QList<TNewsSite>>("after");
        // KeptNewsViews maps each name in the new list to the name of the old view it takes over.
        // A site missing from the map opens a fresh view.
        QTest::addColumn<TKept>("kept");
        const QList<TNewsSite> two{ { "A", "a.test" }, { "B", "b.test" } };
        QTest::newRow("unchanged") << two << two << TKept{ { "A", "A" }, { "B", "B" } };
        QTest::newRow("added") << two << QList<TNewsSite>{ { "A", "a.test" }, { "B", "b.test" }, { "C", "c.test" } }
                               << TKept{ { "A", "A" }, { "B", "B" } };
        QTest::newRow("removed") << two << QList<TNewsSite>{ { "B", "b.test" } } << TKept{ { "B", "B" } };
        // A rename is matched by address: Alpha has A's old address, so it takes over view A.
        QTest::newRow("renamed") << two << QList<TNewsSite>{ { "Alpha", "a.test" }, { "B", "b.test" } }
                                 << TKept{ { "Alpha", "A" }, { "B", "B" } };
        // Keeping the name is not enough: A's address changed, so its view is dropped.
        QTest::newRow("address changed") << two << QList<TNewsSite>{ { "A", "other.test" }, { "B", "b.test" } }
                                         << TKept{ { "B", "B" } };
        // An old name still listed keeps its own view; a new name with its address starts afresh.
        QTest::newRow("copy of a kept site") << two << QList<TNewsSite>{ { "A", "a.test" }, { "A2", "a.test" }, { "B", "b.test" } }
                                             << TKept{ { "A", "A" }, { "B", "B" } };
        // Two new names share A's address, but only X inherits A's view. B's address no longer
        // appears, so B is dropped.
        QTest::newRow("two renamed to one address") << two << QList<TNewsSite>{ { "X", "a.test" }, { "Y", "a.test" } }
                                                    << TKept{ { "X", "A" } };
        QTest::newRow("none open") << QList<TNewsSite>{} << two << TKept{};
    }
    void keptViews()
    {
        QFETCH(QList<TNewsSite>, before);
        QFETCH(QList<TNewsSite>, after);
        QTEST(KeptNewsViews(before, after), "kept");
    }
};

QTEST_GUILESS_MAIN(TestNewsSites)
#include "tst_newssites.moc"
