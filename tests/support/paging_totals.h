#pragma once

// The totals a page's "meta" may bring (any 64-bit integer) and what a list of that page then
// counts: at most what a list lays out, none for a negative one.

#include "core/providers/paged_item_lookup.h"

#include <QtTest>

inline void addTotalRows()
{
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<int>("listed");
    QTest::newRow("25") << qint64(25) << 25;
    QTest::newRow("the most a list shows") << qint64(kMostListedItems) << kMostListedItems;
    QTest::newRow("30,000,000") << qint64(30'000'000) << kMostListedItems;
    QTest::newRow("2^31") << (qint64(1) << 31) << kMostListedItems;
    QTest::newRow("2^53") << (qint64(1) << 53) << kMostListedItems;
    QTest::newRow("negative") << qint64(-7) << 0;
}
