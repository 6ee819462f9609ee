// How the kit's text lays itself out: the room it asks for, the lines it gets in a column, the
// direction of right-to-left texts, and glyphs drawn whole within its box.

#include "kit_shell.h"
#include "text_check.h"

#include "widget/custom_button.h"
#include "widget/custom_link.h"
#include "widget/custom_text.h"
#include "widget/custom_text_form_field.h"

#include <tk/views/layout.h>

#include <QPainter>
#include <QTextLayout>
#include <QtTest>

namespace {

const QString kArabic = QStringLiteral(
    "بمسح رمز QR، يمكن للأشخاص الذين لم ينزّلوا تطبيق Quorvin الوصول إلى متجرَي Apple وAndroid وتنزيله.");

// `text` as Qt's text layout orders it when the direction is left to the text (each paragraph
// in the direction of its first strong letter), lines broken as the kit breaks them, every line
// drawn from the left; `baselines` receives the height of each line's baseline.
QImage reference(const QString &text, const QFont &font, QSize size, const QColor &color, QList<double> &baselines)
{
    QImage image(size.width(), 2 * size.height() + 100, QImage::Format_ARGB32_Premultiplied);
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
        baselines << y + line.ascent();
        y += 2 * metrics.lineSpacing(); // apart, so that no line's ink reaches another's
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

// The ink of every text `widget` draws that reaches beyond its box, as the screenshot program's
// text check finds it: each run drawn once more, alone and uncut.
QStringList inkBeyondBox(QWidget *widget)
{
    QStringList beyond;
    for (const screenshots::DrawnText &run : screenshots::drawnTexts(widget))
        if (!run.ink.isEmpty() && !QRectF(widget->rect()).contains(run.ink))
            beyond << QStringLiteral("\"%1\" %2,%3 %4×%5")
                              .arg(run.text)
                              .arg(run.ink.x())
                              .arg(run.ink.y())
                              .arg(run.ink.width())
                              .arg(run.ink.height());
    return beyond;
}

tk::TextStyle lato(double size, int weight)
{
    return {QColor(Qt::black), size, weight, QStringLiteral("Lato")};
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

    // Every glyph is drawn whole inside the text's own box: the accents of capitals above the
    // font's ascent, descenders, and the taller letters of the fallback fonts of Arabic, Chinese
    // and Japanese. The box keeps the font's line spacing (Latin, Cyrillic, Chinese, Japanese);
    // only a line whose glyphs need more grows, by what they need.
    void glyphsDrawnWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width"); // 0: its own
        QTest::addColumn<bool>("spacing"); // each line takes exactly the font's line spacing
        const struct {
            const char *name;
            const char *text;
        } texts[] = {
            {"German", "Öffentliches Event"},
            {"French", "Événement public"},
            {"Spanish", "Ñandú Álvarez"},
            {"capitals", "ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸÇ"},
            {"Russian", "Ёлка Йошкар-Ола"},
            {"descenders", "gjpqy Çç (x) | ;"},
            {"Japanese", "ライトテーマ"},
            {"Chinese", "活动成员"},
        };
        const struct {
            const char *name;
            double size;
            int weight;
        } styles[] = {{"link 13", 13, 400}, {"body 15", 15, 400}, {"card 16", 16, 700},
                      {"title 17", 17, 700}, {"name 22", 22, 700}};
        for (const auto &text : texts)
            for (const auto &style : styles)
                QTest::addRow("%s, %s", text.name, style.name)
                        << QString::fromUtf8(text.text) << style.size << style.weight << 0 << 0 << true;
        QTest::newRow("German, wrapped on three lines")
                << QStringLiteral("Öffentliches Event Öffentliches Event Öffentliches Event") << 22.0 << 700 << 4
                << 260 << true;
        QTest::newRow("French, cut on two lines")
                << QStringLiteral("Événement public Événement public Événement public Événement public") << 15.0 << 400
                << 2 << 150 << true;
        QTest::newRow("Arabic") << QStringLiteral("إجمالي الأعضاء") << 15.0 << 400 << 1 << 0 << false;
        QTest::newRow("Arabic, on two lines") << kArabic << 15.0 << 400 << 2 << 300 << false;
    }
    void glyphsDrawnWhole()
    {
        QFETCH(QString, text);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(int, maxLines);
        QFETCH(int, width);
        QFETCH(bool, spacing);
        auto *label = new CustomText(text, Qt::AlignLeading, lato(size, weight), TextOverflow::Ellipsis,
                                     maxLines > 0 ? std::optional<int>(maxLines) : std::nullopt);
        label->setParent(page());
        const int w = width > 0 ? width : label->sizeHint().width();
        label->setFixedSize(w, label->heightForWidth(w));
        label->show();
        QVERIFY(!screenshots::drawnTexts(label).isEmpty());
        const QStringList beyond = inkBeyondBox(label);
        QVERIFY2(beyond.isEmpty(), qPrintable(QStringLiteral("beyond the %1 × %2 box: %3")
                                                      .arg(label->width())
                                                      .arg(label->height())
                                                      .arg(beyond.join(QStringLiteral(", ")))));
        if (spacing) {
            // As many lines as the text shows, each as high as the font's spacing.
            const double line = QFontMetricsF(label->font()).lineSpacing();
            const int lines = int(std::round(label->height() / line));
            QCOMPARE(label->height(), int(std::ceil(lines * line)));
        }
    }

    // The kit's other texts: a link, a field's hint, a button's label.
    void kitTextsDrawnWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << QStringLiteral("Öffentliches Event");
        QTest::newRow("French") << QStringLiteral("Événement public");
        QTest::newRow("Arabic") << QStringLiteral("إجمالي الأعضاء");
    }
    void kitTextsDrawnWhole()
    {
        QFETCH(QString, text);
        auto *link = new CustomLink([] {}, text);
        auto *field = new CustomTextFormField(text, nullptr, nullptr);
        auto *button = new CustomButton([] {}, std::nullopt, text, false, Qt::darkYellow);
        for (QWidget *widget : {static_cast<QWidget *>(link), static_cast<QWidget *>(field), static_cast<QWidget *>(button)}) {
            widget->setParent(page());
            if (widget == link)
                link->setFixedSize(link->sizeHint());
            widget->show();
        }
        QCoreApplication::processEvents();
        // The link and the field draw their words through a text of the kit inside them.
        const auto linkText = link->findChild<CustomText *>();
        const auto hint = field->findChild<CustomText *>();
        QVERIFY(linkText && hint);
        for (QWidget *widget : {static_cast<QWidget *>(linkText), static_cast<QWidget *>(hint), static_cast<QWidget *>(button)}) {
            QVERIFY2(!screenshots::drawnTexts(widget).isEmpty(), widget->metaObject()->className());
            const QStringList beyond = inkBeyondBox(widget);
            QVERIFY2(beyond.isEmpty(), qPrintable(QLatin1String(widget->metaObject()->className()) + QStringLiteral(": ")
                                                  + beyond.join(QStringLiteral(", "))));
        }
    }

    // A text with a line limit lays out no more of a long text than its lines can show: what it
    // asks for and what it draws are those of the start of the text, however long the rest, and
    // its last line ends in an ellipsis.
    void longTextLaysOutWhatItsLinesShow_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        QTest::newRow("an event's name: four lines") << 4 << 650;
        QTest::newRow("a member's name: one line") << 1 << 300;
    }
    void longTextLaysOutWhatItsLinesShow()
    {
        QFETCH(int, maxLines);
        QFETCH(int, width);
        QString word = QStringLiteral("Öffentliches Event ");
        QString megabyte;
        while (megabyte.size() < 1'000'000)
            megabyte += word;
        const QString start = megabyte.left(20'000);
        const auto make = [&](const QString &text) {
            auto *label = new CustomText(text, Qt::AlignHCenter, std::nullopt, TextOverflow::Ellipsis, maxLines);
            label->setParent(page());
            return label;
        };
        CustomText *whole = make(megabyte);
        CustomText *part = make(start);
        // What it asks for does not grow with the text.
        QCOMPARE(whole->sizeHint(), part->sizeHint());
        QCOMPARE(whole->heightForWidth(width), part->heightForWidth(width));
        // It draws the same lines, the last cut with an ellipsis.
        for (CustomText *label : {whole, part}) {
            label->setFixedSize(width, label->heightForWidth(width));
            label->show();
        }
        const QList<screenshots::DrawnText> drawn = screenshots::drawnTexts(whole);
        QList<QString> wholeLines, partLines;
        for (const screenshots::DrawnText &run : drawn)
            wholeLines << run.text;
        for (const screenshots::DrawnText &run : screenshots::drawnTexts(part))
            partLines << run.text;
        QCOMPARE(wholeLines, partLines);
        QVERIFY(!drawn.isEmpty() && drawn.last().text.endsWith(QChar(0x2026)));
        QCOMPARE(whole->height(), int(std::ceil(maxLines * QFontMetricsF(whole->font()).lineSpacing())));
    }

    // One line cut to a width measures only the start of a long text, and reads as Qt's own
    // ellipsis of it.
    void elidedLine()
    {
        QFont font(QStringLiteral("Lato"));
        font.setPixelSize(16);
        const QFontMetricsF metrics(font);
        const QString name = QStringLiteral("Aperitivo in terrazza");
        QCOMPARE(CustomText::elidedLine(name, font, 252), metrics.elidedText(name, Qt::ElideRight, 252));
        QCOMPARE(CustomText::elidedLine(name.repeated(40), font, 252),
                 metrics.elidedText(name.repeated(40), Qt::ElideRight, 252));
        const QString megabyte = name.repeated(50'000);
        const QString cut = CustomText::elidedLine(megabyte, font, 252);
        QCOMPARE(cut, metrics.elidedText(megabyte.left(5'000), Qt::ElideRight, 252));
        QVERIFY(cut.endsWith(QChar(0x2026)) && metrics.horizontalAdvance(cut) <= 252);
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
        QList<double> expectedBaselines;
        const QImage expected =
                reference(text, label->font(), label->size(), label->effectiveStyle().color, expectedBaselines);
        // The widget's lines, by their baselines.
        QList<double> baselines;
        for (const screenshots::DrawnText &run : screenshots::drawnTexts(label))
            if (!baselines.contains(run.baseline))
                baselines << run.baseline;
        std::sort(baselines.begin(), baselines.end());
        QCOMPARE(baselines.size(), expectedBaselines.size());
        // The bodies of the letters: from half the font's size above the baseline (on the pixel it
        // is drawn on) down to it.
        const int body = label->font().pixelSize() / 2;
        const auto bodies = [body](const QImage &image, double baseline) {
            const int row = int(std::lround(baseline));
            return inkedColumns(image, row - body, row + 1);
        };
        for (int i = 0; i < baselines.size(); ++i) {
            const QList<int> got = bodies(drawn, baselines.at(i)), want = bodies(expected, expectedBaselines.at(i));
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
