// How the kit's text lays itself out: the room it asks for, the lines it gets in a column, and
// the direction of right-to-left texts.

#include "kit_shell.h"

#include "widget/custom_button.h"
#include "widget/custom_text.h"

#include <tk/views/layout.h>

#include <QPainter>
#include <QTextLayout>
#include <QtTest>

namespace {

const QString kArabic = QStringLiteral(
    "بمسح رمز QR، يمكن للأشخاص الذين لم ينزّلوا تطبيق Quorvin الوصول إلى متجرَي Apple وAndroid وتنزيله.");

// `text` as Qt's text layout orders it when the direction is left to the text (each paragraph
// in the direction of its first strong letter), lines broken as the kit breaks them, every line
// drawn from the left.
QImage reference(const QString &text, const QFont &font, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(color);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(size.width());
        line.setPosition({0, y});
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    layout.draw(&painter, {0, 0});
    return image;
}

// The columns that hold ink in the band of rows [top, bottom), left to right.
QList<int> inkedColumns(const QImage &image, int top, int bottom)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qAlpha(image.pixel(x, y)) > 128) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

class TestCustomText : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> env;

    QWidget *page() const { return env->shell->currentWidget(); }

private slots:
    void init() { env = std::make_unique<kittest::ClockedShell>(); }
    void cleanup() { env.reset(); }

    // A text given the width it asks for stays on one line.
    void ownWidthKeepsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Light") << QStringLiteral("Light");
        QTest::newRow("Dark") << QStringLiteral("Dark");
        QTest::newRow("Impostazioni") << QStringLiteral("Impostazioni");
        QTest::newRow("two lines") << QStringLiteral("Quorvin QR Code\nLight");
        QTest::newRow("Arabic") << QStringLiteral("الإعدادات");
        QTest::newRow("Japanese") << QStringLiteral("ライト");
    }
    void ownWidthKeepsOneLine()
    {
        QFETCH(QString, text);
        CustomText label(text, Qt::AlignCenter);
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        const int line = int(std::ceil(QFontMetricsF(label.font()).lineSpacing()));
        QVERIFY(qAbs(label.sizeHint().height() - lines * line) <= 1);
        QCOMPARE(label.heightForWidth(label.sizeHint().width()), label.sizeHint().height());
    }

    // A block of fixed width in a column as wide as the window takes the height of all its lines.
    void fixedWidthBlockGetsAllItsLines()
    {
        auto *block = new CustomText(kArabic + QLatin1Char(' ') + kArabic);
        block->setFixedWidth(300);
        auto *column = new QWidget(page());
        column->setLayout(tk::column({tk::centered(block), tk::stretch()}));
        column->setGeometry(page()->rect());
        column->show();
        QCoreApplication::processEvents();
        QCOMPARE(block->width(), 300);
        const double line = QFontMetricsF(block->font()).lineSpacing();
        QVERIFY2(block->height() >= 3 * line, qPrintable(QString::number(block->height())));
        QCOMPARE(block->height(), block->heightForWidth(300));
    }

    // Arabic is written right to left within its box from its leading (right) edge, its words and
    // Latin names in the order of Qt's text layout; a Latin text stays left to right.
    void paragraphsRunInTheirOwnDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("Arabic, two lines") << kArabic << true;
        QTest::newRow("Arabic, one line") << QStringLiteral("رمز QR الخاص بـ Quorvin") << true;
        QTest::newRow("Latin") << QStringLiteral("By scanning the QR Code, people who haven’t downloaded it.") << false;
    }
    void paragraphsRunInTheirOwnDirection()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        constexpr int kWidth = 400;
        auto *label = new CustomText(text, Qt::AlignLeading);
        label->setParent(page());
        label->setFixedWidth(kWidth);
        label->resize(kWidth, label->heightForWidth(kWidth));
        label->show();
        QImage drawn(label->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        label->render(&drawn, {}, {}, QWidget::DrawChildren);
        const QImage expected = reference(text, label->font(), label->size(), label->effectiveStyle().color);

        const double line = QFontMetricsF(label->font()).lineSpacing();
        const int lines = int(std::round(label->height() / line));
        QVERIFY(lines >= 1);
        for (int i = 0; i < lines; ++i) {
            const int top = int(i * line), bottom = int((i + 1) * line);
            const QList<int> got = inkedColumns(drawn, top, bottom), want = inkedColumns(expected, top, bottom);
            QVERIFY(!got.isEmpty() && !want.isEmpty());
            // From the leading edge.
            if (rightToLeft)
                QVERIFY2(got.last() >= kWidth - 3, qPrintable(QString::number(got.last())));
            else
                QVERIFY2(got.first() <= 2, qPrintable(QString::number(got.first())));
            // The same ink, in the same order, within a pixel or two of rounding.
            const int shift = got.first() - want.first();
            int apart = 0;
            for (int x : want)
                apart += !got.contains(x + shift) && !got.contains(x + shift - 1) && !got.contains(x + shift + 1);
            QVERIFY2(apart <= 3 && qAbs(got.size() - want.size()) <= 4,
                     qPrintable(QStringLiteral("line %1: %2 apart, %3 / %4 columns").arg(i).arg(apart).arg(got.size()).arg(want.size())));
        }
    }
};

QTEST_MAIN(TestCustomText)
#include "tst_custom_text.moc"
