/*
 * Checks the fixed tables and insets the screens use: the 108 event-category icon file names and
 * their asset paths, the three premium plans, and the Paddings and Margins built from the size
 * helpers. Vertical inputs come out scaled by 720/676, while horizontal ones stay as given.
 */
#include "default_values/event_category_list.h"
#include "default_values/margins.h"
#include "default_values/paddings.h"
#include "default_values/plans_list.h"
#include "utils/color_constant.h"

#include <QtTest>

class TestDefaultValues : public QObject {
    Q_OBJECT
private slots:
    void categoryIcons()
    {
        const QStringList &list = EventCategoryList::list();
        QCOMPARE(list.size(), 108);
        QCOMPARE(list.at(44), QStringLiteral("paw-solid.svg"));
        // No index gives the default icon's path. An index outside 0 to 107 gives no path at all;
        // it is neither wrapped nor clamped.
        QCOMPARE(EventCategoryList::assetPath(std::nullopt),
                 QStringLiteral("assets/svg/event_category/calendar-heart-regular.svg"));
        QCOMPARE(EventCategoryList::assetPath(107), QStringLiteral("assets/svg/event_category/bell-concierge-regular.svg"));
        QCOMPARE(EventCategoryList::assetPath(108), std::nullopt);
        QCOMPARE(EventCategoryList::assetPath(-1), std::nullopt);
        for (const QString &name : list)
            QVERIFY(name.endsWith(QLatin1String("-regular.svg")) || name.endsWith(QLatin1String("-solid.svg")));
    }

    void plans()
    {
        // Plans are checked by position, so the order of the list is part of what is tested.
        const QList<PremiumPlan> &plans = PlansList::plans();
        QCOMPARE(plans.size(), 3);
        QCOMPARE(plans[1].icon, QStringLiteral("stars-sharp-regular"));
        QCOMPARE(plans[1].iconSize, 30.0);
        QCOMPARE(plans[1].color, ColorConstant::redQuorvin());
        QCOMPARE(plans[0].color, ColorConstant::greenQuorvin());
        QCOMPARE(plans[2].icon, QStringLiteral("calendar-star-solid"));
    }

    void insets()
    {
        // Horizontal insets stay as given (15, 23), while vertical ones are scaled: 15 × 720 / 676
        // = 15.976331360946746.
        QCOMPARE(Paddings::betweenTextButton(), QMarginsF(15, 15.976331360946746, 15, 15.976331360946746));
        QCOMPARE(Paddings::screenStdDimensions().left(), 23.0);
        QCOMPARE(Paddings::screenStdDimensions().right(), 23.0);
        QCOMPARE(Paddings::screenStdDimensions().top(), 10.650887573964496);
        // This margin has a left of 1, a scaled top from 24, and no right or bottom.
        QCOMPARE(Margins::betweenTextButton().left(), 1.0);
        QCOMPARE(Margins::betweenTextButton().top(), 25.562130177514792);
        QCOMPARE(Margins::betweenTextButton().right(), 0.0);
        QCOMPARE(Margins::betweenTextButton().bottom(), 0.0);
        QCOMPARE(Margins::iconStdFlagTextView(), QMarginsF(12, 12.781065088757396, 12, 12.781065088757396));
    }
};

QTEST_GUILESS_MAIN(TestDefaultValues)
#include "tst_default_values.moc"
