// The text cursor and the selection of every kind of field the console has: the login screen's
// one-line fields (phone number, the country selector's search), the multi-line field of the report
// screens, the six-cell code field and the members search. The cursor is a bar of the theme's cursor
// colour (gold at half opacity) in both themes, white on the gold search bar, never the inverted
// pixels below it; it blinks on the clock while the field has the focus, for a while after the last
// key, and stops with the focus.

#include "kit_shell.h"

#include "features/event/widgets/simply_search_bar.h"
#include "features/login/widgets/custom_input_code.h"
#include "features/login/widgets/outlined_input.h"
#include "utils/color_constant.h"
#include "widget/custom_description_form_field.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QtTest>

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

enum class Kind { Line, Description, Code, Search };

// A field of `kind` on `parent`, and the widget that takes its focus and keys.
std::pair<QWidget *, QWidget *> makeField(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Line: {
        auto *field = new OutlinedInput(nullptr, QSize(380, 55), OutlinedInput::Hint::Theme, parent);
        return {field, field->lineEdit()};
    }
    case Kind::Description: {
        auto *field = new CustomDescriptionFormField(nullptr, QStringLiteral("Write a comment"), 380);
        field->setParent(parent);
        return {field, field->editor()};
    }
    case Kind::Code: {
        auto *field = new CustomInputCode(new QLineEdit(parent), parent);
        field->resize(380, CustomInputCode::kCellSide);
        return {field, field};
    }
    case Kind::Search: {
        auto *field = new SimplySearchBar(false, ColorConstant::goldQuorvin(), QStringLiteral("Search"), {}, {}, parent);
        return {field, field->field()};
    }
    }
    return {};
}

// One row for each of `kinds` in each theme, named "<kind>, light" and "<kind>, dark".
void addKindRows(std::initializer_list<std::pair<const char *, Kind>> kinds)
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<tk::ThemeMode>("mode");
    for (const auto mode : {tk::ThemeMode::Light, tk::ThemeMode::Dark}) {
        const char *theme = mode == tk::ThemeMode::Light ? "light" : "dark";
        for (const auto &[name, kind] : kinds)
            QTest::addRow("%s, %s", name, theme) << kind << mode;
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestTextCaret : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> env;

    QImage render() const { return env->shell->grab().toImage(); }

    // The pixels of `box` (in logical pixels) that differ between two pictures: what each was, and
    // what it became. The pictures have the screen's scale (CTest runs this at 1 and at 1.5).
    static QList<std::pair<QColor, QColor>> changed(const QImage &before, const QImage &after, const QRect &box)
    {
        const qreal scale = after.devicePixelRatio();
        const QRect pixelsOf = QRectF(QPointF(box.topLeft()) * scale, QSizeF(box.size()) * scale).toAlignedRect();
        QList<std::pair<QColor, QColor>> pixels;
        for (int y = pixelsOf.top(); y <= pixelsOf.bottom(); ++y)
            for (int x = pixelsOf.left(); x <= pixelsOf.right(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    pixels.append({before.pixelColor(x, y), after.pixelColor(x, y)});
        return pixels;
    }

private slots:
    void init() { env = std::make_unique<kittest::ClockedShell>(); }
    void cleanup() { env.reset(); }

    void caretColourAndBlink_data()
    {
        addKindRows({{"one line", Kind::Line}, {"description", Kind::Description}, {"code", Kind::Code}, {"search", Kind::Search}});
    }
    void caretColourAndBlink()
    {
        QFETCH(Kind, kind);
        QFETCH(tk::ThemeMode, mode);
        env->shell->setThemeMode(mode);
        env->shell->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(env->shell.get()));
        QWidget *page = env->shell->currentWidget();
        auto [field, input] = makeField(kind, page);
        field->move(40, 40);
        field->show();
        QTest::keyClicks(input, QStringLiteral("AW"));
        env->clock.advance(tk::milliseconds(500)); // the code's letters have faded in
        QCoreApplication::processEvents();
        const QRect box(field->mapTo(env->shell.get(), QPoint()), field->size());
        const int idleTimers = env->clock.pendingTimers();
        const QImage unfocused = render();

        input->setFocus(Qt::OtherFocusReason);
        QVERIFY(input->hasFocus());
        QCoreApplication::processEvents();
        const QImage focused = render();
        const tk::ThemeData &theme = kit::theme(field);
        const QColor cursor = kind == Kind::Search ? ColorConstant::whiteA700() : theme.cursorColor;
        QCOMPARE(theme.cursorColor.rgb(), ColorConstant::goldQuorvin().rgb());
        QCOMPARE(theme.cursorColor.alpha(), 128);
        // The focus adds the bar and nothing else: 2 wide, as high as a line of text, laid over
        // what is below it (the field's fill, the edge of a letter).
        const auto bar = changed(unfocused, focused, box);
        for (const auto &[below, pixel] : bar) {
            const QColor expected = kittest::over(cursor, below);
            QVERIFY2(kittest::near(pixel, expected, 3),
                     qPrintable(pixel.name() + QStringLiteral(" instead of ") + expected.name()));
        }
        const qreal scale = focused.devicePixelRatio();
        QVERIFY2(bar.size() >= 2 * 14 * scale * scale, qPrintable(QString::number(bar.size())));

        // Half the platform's flash time on and off, on the clock.
        const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
        QVERIFY(half > 0);
        env->clock.advance(tk::milliseconds(half));
        QCoreApplication::processEvents();
        QVERIFY(changed(unfocused, render(), box).isEmpty());
        env->clock.advance(tk::milliseconds(half));
        QCoreApplication::processEvents();
        QCOMPARE(changed(unfocused, render(), box).size(), bar.size());
        // Left alone, it stops blinking after a while and stays shown, with no timer left.
        env->clock.advance(TextCaret::kBlinkFor);
        QCoreApplication::processEvents();
        QCOMPARE(changed(unfocused, render(), box).size(), bar.size());
        QCOMPARE(env->clock.pendingTimers(), idleTimers);
        // A key shows it at once, wherever the blink was, and it blinks again.
        QTest::keyClick(input, Qt::Key_Backspace);
        QVERIFY(env->clock.pendingTimers() > idleTimers);
        env->clock.advance(tk::milliseconds(half));
        QTest::keyClicks(input, QStringLiteral("Z"));
        QCoreApplication::processEvents();
        const QImage typed = render();
        input->clearFocus();
        QCoreApplication::processEvents();
        const QImage left = render();
        QCOMPARE(changed(left, typed, box).size(), bar.size());

        // Without the focus: no bar, and no timer left running (the code's new letter has faded in).
        env->clock.advance(tk::milliseconds(2 * half));
        QCoreApplication::processEvents();
        QVERIFY(changed(left, render(), box).isEmpty());
        QCOMPARE(env->clock.pendingTimers(), idleTimers);
    }

    // Selected text keeps its colour over the gold selection: nothing of it turns black.
    void selectionKeepsTheTextColour_data()
    {
        addKindRows({{"one line", Kind::Line}, {"description", Kind::Description}});
    }
    void selectionKeepsTheTextColour()
    {
        QFETCH(Kind, kind);
        QFETCH(tk::ThemeMode, mode);
        env->shell->setThemeMode(mode);
        QWidget *page = env->shell->currentWidget();
        auto [field, input] = makeField(kind, page);
        field->move(40, 40);
        field->show();
        QTest::keyClicks(input, QStringLiteral("WWWW"));
        const QImage plain = render();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QImage selected = render();
        const QRect box(field->mapTo(env->shell.get(), QPoint()), field->size());
        const auto pixels = changed(plain, selected, box);
        QVERIFY(!pixels.isEmpty());
        const tk::ThemeData &theme = kit::theme(field);
        const QColor selection = kittest::over(theme.selectionColor, theme.inputFillColor);
        int background = 0;
        for (const auto &[below, pixel] : pixels) {
            QVERIFY2(std::max({pixel.red(), pixel.green(), pixel.blue()}) >= 80, qPrintable(pixel.name()));
            background += kittest::near(pixel, selection, 3) ? 1 : 0;
        }
        // Most of what changed is the selection's own colour between and around the letters.
        QVERIFY2(background > pixels.size() / 3, qPrintable(QStringLiteral("%1 of %2").arg(background).arg(pixels.size())));
    }
};

QTEST_MAIN(TestTextCaret)
#include "tst_text_caret.moc"
