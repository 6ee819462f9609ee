/*
 * Exercises the widget kit's custom elements inside a fresh kittest::ClockedShell per test: button
 * sizing and animated width, taps and loading, filter chips and their scrolling row, the
 * description field's length limit, growth and hint direction, icon tinting, the Bluetooth pulse,
 * text, link and checkbox behaviour, and a full page rendered in both themes. Most tests put
 * widgets on the shell's current page through place() so they pick up the shell's theme. They move
 * time with the shell's clock rather than waiting, so animation values can be sampled at exact
 * instants. Many checks read pixels from grab() and compare them with ColorConstant values within
 * a tolerance, so they depend on the theme mode set before the grab.
 */
#include "kit_shell.h"

#include "core/widgets/animated_bluetooth_icon.h"
#include "utils/color_constant.h"
#include "widget/custom_button.h"
#include "widget/custom_checkbox.h"
#include "widget/custom_description_form_field.h"
#include "widget/custom_divider.h"
#include "widget/custom_filter_chip.h"
#include "widget/custom_icon.h"
#include "widget/custom_link.h"
#include "widget/custom_loading_overlay.h"
#include "widget/custom_text.h"
#include "widget/custom_text_form_field.h"
#include "widget/custom_vertical_divider.h"
#include "widget/kit_context.h"
#include "widget/role_fill.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

// A Qt Test fixture: each private slot runs as a test function, with init() before it and
// cleanup() after it, so env never carries widgets or theme state from one test into the next.
class TestKit : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> env;

    // Places `widget` on the shell's page so that it reads the shell's theme.
    template <typename W>
    W *place(W *widget)
    {
        // Parenting the widget to the shell's current page, not to the shell, is what lets it
        // resolve the shell's theme, and Qt parenting then deletes it with the shell, so tests
        // need not free placed widgets.
        widget->setParent(env->shell->currentWidget());
        // Pixel checks read the widget's own grab(), so this offset on the page never enters an
        // expected coordinate.
        widget->move(10, 10);
        // A child added to a parent that is already visible stays hidden until shown, and hidden
        // widgets skip layout, scroll bar ranges and painting.
        widget->show();
        return widget;
    }

private slots:
    // Runs before every test function and before every data row of a data-driven one, so theme
    // mode, clock and placed widgets always start fresh.
    void init() { env = std::make_unique<kittest::ClockedShell>(); }
    // Resetting destroys the shell and, through Qt parenting, every widget placed on it before the
    // next init() builds a new one.
    void cleanup() { env.reset(); }

    // Checks the default and an explicit button width, then that setWidth animates rather than
    // jumps; the shell's clock lets the test sample the width at exact times.
    void buttonSizes()
    {
        auto *plain = place(new CustomButton([] {}, std::nullopt, QStringLiteral("Go"), false, ColorConstant::goldQuorvin()));
        QCOMPARE(plain->width(), 380);
        QCOMPARE(plain->faceRect().height(), 55.0);
        auto *wide = place(new CustomButton([] {}, 400, QStringLiteral("Go"), false, ColorConstant::goldQuorvin()));
        QCOMPARE(wide->width(), 400);

        // A new width is reached over 200 ms, ease-in: slower at the start. At 96 ms the curve
        // stands at 0.294 (t³ would give 0.111, 389 wide).
        wide->setWidth(300);
        // Right after setWidth nothing has moved, because the width only changes as the clock
        // advances.
        QCOMPARE(wide->width(), 400);
        // Expected width: 400 − 0.294 × (400 − 300) = 370.6, rounded to 371; the check allows one
        // pixel either way for rounding.
        env->clock.advance(tk::milliseconds(96));
        QVERIFY2(std::abs(wide->width() - 371) <= 1, qPrintable(QString::number(wide->width())));
        // 96 + 112 = 208 ms is past the 200 ms duration, so the animation has settled on its
        // target.
        env->clock.advance(tk::milliseconds(112));
        QCOMPARE(wide->width(), 300);
    }

    // A button built with an empty action counts as disabled: it draws its colour at 80 % opacity
    // and ignores clicks, while loading keeps the full colour but also swallows taps.
    void buttonDisabledIgnoresTaps()
    {
        int taps = 0;
        auto *enabled = place(new CustomButton([&] { ++taps; }, std::nullopt, QStringLiteral("Go"), false,
                                               ColorConstant::redQuorvin()));
        // The empty action `{}` is what makes this button disabled.
        auto *disabled = place(new CustomButton({}, std::nullopt, QStringLiteral("Go"), false, ColorConstant::redQuorvin()));
        QCOMPARE(enabled->faceColor(), ColorConstant::redQuorvin());
        QCOMPARE(disabled->faceColor().rgb(), ColorConstant::redQuorvin().rgb());
        // qRound(255 × 0.8) = 204; the rgb() comparison above drops alpha, so only the alpha tells
        // the two faces apart.
        QCOMPARE(disabled->faceColor().alpha(), qRound(255 * 0.8));
        // Both buttons take the default width, so the enabled face's centre also lands on the
        // disabled face.
        const QPoint centre = enabled->faceRect().center().toPoint();
        QTest::mouseClick(disabled, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 0);
        QTest::mouseClick(enabled, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 1);
        // Loading: the spinner shows on the enabled face, and a tap waits for the action at work.
        enabled->setLoading(true);
        // The spinner keeps a fixed 28 × 30 box, whatever the face width.
        QCOMPARE(enabled->spinnerRect().size(), QSizeF(28, 30));
        QCOMPARE(enabled->faceColor(), ColorConstant::redQuorvin());
        QTest::mouseClick(enabled, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 1);
        // The spinner's face holds no text: white only where the arc is.
        const QImage image = enabled->grab().toImage();
        const QRectF spinner = enabled->spinnerRect();
        int white = 0, whiteOutside = 0;
        // Counts near-white pixels (lightness above 240) inside and outside the spinner box; any
        // white outside would mean the "Go" label is still drawn.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).lightness() > 240)
                    (spinner.contains(x, y) ? white : whiteOutside) += 1;
        // More than 20 white pixels shows the arc is really painted, not only that the label
        // disappeared.
        QVERIFY(white > 20);
        QCOMPARE(whiteOutside, 0);
    }

    // Tapping a chip only reports the wish through the add or remove callback; the widget keeps
    // showing the selection it was given until setSelected() replaces it.
    void filterChipRules()
    {
        const QStringList labels{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QStringList added, removed;
        // Arguments: all labels, the initially selected ones, the selected colour, then the add
        // and the remove callback.
        auto *chips = place(new CustomFilterChip(labels, {QStringLiteral("a"), QStringLiteral("b")},
                                                 ColorConstant::chipGoldQuorvin(), [&](const QString &k) { added << k; },
                                                 [&](const QString &k) { removed << k; }));
        chips->resize(600, chips->height());
        // The height stays 65 when only the width changes: a 10-pixel top margin, the 45-pixel
        // chip row and a 10-pixel bottom margin, as the scrolling test below shows.
        QCOMPARE(chips->height(), 65);
        const QList<QRect> rects = chips->chipRects();
        QCOMPARE(rects.size(), 3);
        QCOMPARE(rects[0].left(), 15);
        // QRect::right() is left + width − 1, hence the extra − 1 to measure the true 7-pixel gap
        // between neighbours.
        QCOMPARE(rects[1].left() - rects[0].right() - 1, 7);

        chips->tapChip(QStringLiteral("b"));
        QCOMPARE(removed, QStringList{QStringLiteral("b")});
        QCOMPARE(chips->selected().size(), 2); // the caller owns the selection
        // With "a" as the only selected chip, tapping it calls neither callback: the test expects
        // the last selected chip not to be removable.
        chips->setSelected({QStringLiteral("a")});
        chips->tapChip(QStringLiteral("a"));
        QCOMPARE(removed.size(), 1);
        QVERIFY(added.isEmpty());
        // Tapping an unselected chip reports an addition through the add callback only.
        chips->tapChip(QStringLiteral("c"));
        QCOMPARE(added, QStringList{QStringLiteral("c")});

        QCOMPARE(chips->selectedColor(), ColorConstant::chipGoldQuorvin());
        QCOMPARE(chips->unselectedColor(), ColorConstant::whiteA700());
        // Switching the shell to dark changes both chip colours without rebuilding the widget, so
        // the chips read the theme whenever a colour is asked for.
        env->shell->setThemeMode(tk::ThemeMode::Dark);
        QCOMPARE(chips->selectedColor(), ColorConstant::goldQuorvin());
        QCOMPARE(chips->unselectedColor(), ColorConstant::blackLightQuorvin());
    }

    // Outside a root state scope a fill follows the shell's theme mode.
    void roleFillFollowsTheShell()
    {
        // RoleFill takes a pointer to a ThemeRoles member and resolves it on every color() call,
        // so a fill made before a theme switch follows the switch; it is not placed on any widget.
        RoleFill fill(&ThemeRoles::icon);
        QCOMPARE(fill.color(), ColorConstant::greyQuorvin());
        env->shell->setThemeMode(tk::ThemeMode::Dark);
        QCOMPARE(fill.color(), ColorConstant::whiteA700());
        // Switching back checks that the fill follows the mode both ways, not only on the first
        // change.
        env->shell->setThemeMode(tk::ThemeMode::Light);
        QCOMPARE(fill.color(), ColorConstant::greyQuorvin());
    }

    // Ten long labels in a 300-wide row overflow and force a horizontal scroll bar; the test
    // checks that the bar takes the bottom margin instead of shrinking the chips, and that chips
    // at both ends of the row keep their full outline.
    void filterChipsStayWholeWhenTheRowScrolls()
    {
        QStringList labels;
        for (int item = 1; item <= 10; ++item)
            labels << QStringLiteral("settings.select-language-item-%1").arg(item);
        auto *chips = place(new CustomFilterChip(labels, {labels.first()}, ColorConstant::chipGoldQuorvin(), {}, {}));
        chips->resize(300, chips->height());
        // Processing events lets the resize lay out the scroll area, so the scroll bar range is
        // computed before it is read.
        QCoreApplication::processEvents();
        QCOMPARE(chips->height(), 65);
        QScrollBar *scroll = chips->horizontalScrollBar();
        QVERIFY(scroll->maximum() > 0); // the row overflows
        // The chips keep their 45: the scroll bar lies in the margin below them.
        QCOMPARE(chips->viewport()->geometry(), QRect(0, 10, 300, 45));
        // The bar on screen is searched among all child scroll bars instead of being taken from
        // horizontalScrollBar(); moving it below must still move horizontalScrollBar(), which the
        // test checks.
        const auto bars = chips->findChildren<QScrollBar *>();
        const auto shown = std::find_if(bars.begin(), bars.end(), [](QScrollBar *bar) { return bar->isVisible(); });
        QVERIFY(shown != bars.end());
        // With the viewport on rows 10 to 54, not touching it and ending before row 65 keeps the
        // bar inside a margin.
        QVERIFY(!(*shown)->geometry().intersects(chips->viewport()->geometry()));
        QVERIFY((*shown)->geometry().bottom() < 65);

        // A whole chip: its outline shows at its bottom edge, also once the row has scrolled.
        const auto outlineAtBottom = [&](int chip) {
            // chipRects() are in the scrolled row's coordinates: subtracting the scroll value and
            // adding the 10-pixel top margin maps them into the widget's grab.
            const QRect rect = chips->chipRects().at(chip).translated(-scroll->value(), 10);
            // Reads the chip's bottom row at its horizontal centre; a chip clipped by the viewport
            // would show no outline there.
            const QColor pixel = chips->grab().toImage().pixelColor(rect.center().x(), rect.bottom());
            // Only red and green are compared, each within 40 of the light grey outline colour.
            return qAbs(pixel.red() - ColorConstant::lightGreyQuorvin().red()) < 40
                && qAbs(pixel.green() - ColorConstant::lightGreyQuorvin().green()) < 40;
        };
        // Before scrolling chip 1 is checked, after scrolling to the end the last chip, index 9.
        QVERIFY(outlineAtBottom(1));
        (*shown)->setValue((*shown)->maximum());
        QCOMPARE(scroll->value(), scroll->maximum());
        QVERIFY(outlineAtBottom(int(labels.size()) - 1));

        // A row that fits shows no scroll bar.
        chips->resize(2000, chips->height());
        QCoreApplication::processEvents();
        QVERIFY(std::none_of(bars.begin(), bars.end(), [](QScrollBar *bar) { return bar->isVisible(); }));
    }

    // Runs the paste test twice: with std::nullopt the field applies its own default limit, which
    // the test expects to be 140.
    void descriptionLimit_data()
    {
        QTest::addColumn<std::optional<int>>("limit");
        QTest::addColumn<int>("kept");
        QTest::newRow("default") << std::optional<int>() << 140;
        QTest::newRow("80") << std::optional<int>(80) << 80;
    }
    void descriptionLimit()
    {
        QFETCH(std::optional<int>, limit);
        QFETCH(int, kept);
        // The field edits this QTextDocument, so results are read from the document rather than
        // from the editor.
        QTextDocument controller;
        auto *field = place(new CustomDescriptionFormField(&controller, QStringLiteral("hint"), 380, false, limit));
        // 200 characters exceed both limits, so the paste must be cut to exactly the limit.
        const QString pasted = QString(200, QLatin1Char('x'));
        // QClipboard::setMimeData takes ownership of the QMimeData, so it is not deleted here.
        auto *mime = new QMimeData;
        mime->setText(pasted);
        QGuiApplication::clipboard()->setMimeData(mime);
        field->editor()->paste();
        QCOMPARE(controller.toPlainText().size(), kept);
        // Typing into a full field changes nothing.
        field->editor()->setFocus();
        QTest::keyClicks(field->editor(), QStringLiteral("yz"));
        QCOMPARE(controller.toPlainText(), QString(kept, QLatin1Char('x')));
    }

    // Whatever brings text in, the field ends with what an unlimited field would hold with the new
    // text cut where the limit is reached: what was there and was not replaced stays, the caret
    // stands after the kept text. Characters count as the reader sees them.
    void descriptionLimitEdits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("anchor");   // the selection before the edit (anchor == position: none)
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("how"); // "type", "key" (one key whose text is the input, as the window
                                          // system delivers an emoji), "paste", "commit" (an input
                                          // method's text), "set"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        // The rows below mostly use a limit of 5 with this five-letter start, so the field is full
        // before the edit unless a row starts shorter.
        const QString full = QStringLiteral("abcde");
        QTest::newRow("typed at the end of a full field") << 5 << full << 5 << 5 << "type" << "x" << full << 5;
        QTest::newRow("typed inside a full field") << 5 << full << 2 << 2 << "type" << "x" << full << 2;
        // Selecting b and c (1 to 3) frees two slots, so typing x gives a + x + de = "axde" with
        // the caret after x at 2.
        QTest::newRow("typed over a selection") << 5 << full << 1 << 3 << "type" << "x" << "axde" << 2;
        QTest::newRow("a line break typed into a full field") << 5 << full << 5 << 5 << "type" << "\n" << full << 5;
        // Into "ab" only three of the five typed letters fit: "cde" stays, "fg" is dropped and the
        // caret ends at 5.
        QTest::newRow("typed until the field is full") << 5 << "ab" << 2 << 2 << "type" << "cdefg" << full << 5;
        // This emoji takes two UTF-16 code units, which is why caret positions after it jump by 2.
        const QString emoji = QStringLiteral("\U0001F600");
        const QString zeroWidthSpace = QStringLiteral("\u200B");
        QTest::newRow("an emoji key at the end of a full field") << 5 << full << 5 << 5 << "key" << emoji << full << 5;
        QTest::newRow("an emoji key inside a full field") << 5 << full << 2 << 2 << "key" << emoji << full << 2;
        QTest::newRow("a zero-width space key in a full field")
            << 5 << full << 5 << 5 << "key" << zeroWidthSpace << full << 5;
        // Invisible characters such as this soft hyphen still count, so with no room they are
        // dropped too.
        QTest::newRow("a soft hyphen key in a full field")
            << 5 << full << 3 << 3 << "key" << QStringLiteral("\u00AD") << full << 3;
        // The emoji replaces b and c: a + emoji + de is five characters as the reader sees them,
        // and the caret at 3 is after the emoji's two code units (1 + 2).
        QTest::newRow("an emoji key over a selection")
            << 5 << full << 1 << 3 << "key" << emoji << QString(u'a' + emoji + QStringLiteral("de")) << 3;
        // The zero-width space is a single code unit, so here the caret lands at 2.
        QTest::newRow("a zero-width space key over a selection")
            << 5 << full << 1 << 3 << "key" << zeroWidthSpace << QString(u'a' + zeroWidthSpace + QStringLiteral("de"))
            << 2;
        // "abcd" plus one emoji is five characters but six code units, hence caret 6.
        QTest::newRow("an emoji key with room")
            << 5 << "abcd" << 4 << 4 << "key" << emoji << QString("abcd" + emoji) << 6;
        // Replacing two characters frees two slots, so of "XYZW" only "XY" fits: "aXYde", caret
        // after Y at 3.
        QTest::newRow("pasted over a selection of a full field")
            << 5 << full << 1 << 3 << "paste" << "XYZW" << "aXYde" << 3;
        // One replaced letter frees one slot, so only X of "XYZ" goes in and the caret stays at 1.
        QTest::newRow("pasted over the first letter") << 5 << full << 0 << 1 << "paste" << "XYZ" << "Xbcde" << 1;
        QTest::newRow("pasted over everything") << 5 << full << 0 << 5 << "paste" << "0123456" << "01234" << 5;
        // "abc" leaves two free slots; inserted after a, "XY" fits and Z is cut: "aXYbc", caret 3.
        QTest::newRow("pasted inside") << 5 << "abc" << 1 << 1 << "paste" << "XYZ" << "aXYbc" << 3;
        QTest::newRow("pasted into a full field") << 5 << full << 5 << 5 << "paste" << "XYZ" << full << 5;
        // Anchor 3 and position 1 select the same b..c backwards; a committed input-method string
        // is cut the same way as a paste.
        QTest::newRow("committed over a selection") << 5 << full << 3 << 1 << "commit" << "XYZW" << "aXYde" << 3;
        // A one-character commit into a full field is dropped and the caret stays where it was.
        QTest::newRow("committed into a full field") << 5 << full << 2 << 2 << "commit" << "\u3042" << full << 2;
        // A limit of 4 on "ab" leaves two slots: the first line break and c fit, the second break
        // and d are cut, giving "ab\nc" with the caret at 4.
        QTest::newRow("a line break counts once") << 4 << "ab" << 2 << 2 << "paste" << "\nc\nd" << "ab\nc" << 4;
        // A limit of 3 on "ab" leaves one slot: only the first emoji fits, whole, so the text is
        // four code units and the caret sits at 4.
        QTest::newRow("a surrogate pair stays whole")
            << 3 << "ab" << 2 << 2 << "paste" << "\U0001F600\U0001F600" << "ab\U0001F600" << 4;
        // An emoji with its skin-tone modifier is one character of four code units; under a limit
        // of 2 two such pairs fit, x is cut and the caret is at 8.
        QTest::newRow("an emoji with its skin tone is one character")
            << 2 << "" << 0 << 0 << "paste" << "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FDx"
            << "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD" << 8;
        // e followed by a combining accent is one character of two code units: three fit under a
        // limit of 3, caret at 6.
        QTest::newRow("a letter with its accent is one character")
            << 3 << "" << 0 << 0 << "paste" << "e\u0301e\u0301e\u0301e\u0301" << "e\u0301e\u0301e\u0301" << 6;
        // Text set directly on the document is cut as well; the caret is not checked for this row.
        QTest::newRow("set on the controller") << 5 << "" << 0 << 0 << "set" << "0123456789" << "01234" << 0;
    }
    // Builds the field on a document holding `start`, selects anchor..position through the
    // editor's cursor, sends `input` by the chosen route, then compares the document text and,
    // except for "set", the caret.
    void descriptionLimitEdits()
    {
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        QTextDocument controller;
        controller.setPlainText(start);
        auto *field = place(new CustomDescriptionFormField(&controller, QStringLiteral("hint"), 380, false, limit));
        QPlainTextEdit *editor = field->editor();
        // The cursor is made on the controller and handed to the editor, which shows that same
        // document.
        QTextCursor selection(&controller);
        selection.setPosition(anchor);
        selection.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        if (how == u"type") {
            // A line break goes in as a Return key press, the way typing produces it; other
            // characters go one key click each.
            for (const QChar c : input)
                c == u'\n' ? QTest::keyClick(editor, Qt::Key_Return) : QTest::keyClicks(editor, QString(c));
        } else if (how == u"key") {
            // One press and release with no key code, so only the event's text can be inserted.
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, input, Qt::NoModifier);
        } else if (how == u"paste") {
            auto *mime = new QMimeData;
            mime->setText(input);
            QGuiApplication::clipboard()->setMimeData(mime);
            editor->paste();
        } else if (how == u"commit") {
            // A QInputMethodEvent carrying only a commit string inserts that text at the cursor in
            // place of the selection, as a finished composition does.
            QInputMethodEvent commit;
            commit.setCommitString(input);
            QCoreApplication::sendEvent(editor, &commit);
        } else {
            // Goes around the editor entirely; the limit must still apply to the document itself.
            controller.setPlainText(input);
        }
        QCOMPARE(controller.toPlainText(), expected);
        if (how != u"set")
            QCOMPARE(editor->textCursor().position(), caret);
    }

    // One undo takes a cut edit back to the text before it, one redo brings the cut text again. A
    // key that finds no room, whatever character it brings, leaves the text and its history alone.
    void descriptionLimitUndo_data()
    {
        QTest::addColumn<QString>("key"); // the text of the key pressed on the full field
        QTest::addColumn<int>("at"); // where the caret is
        QTest::newRow("a letter") << QStringLiteral("q") << 3;
        QTest::newRow("an emoji") << QStringLiteral("\U0001F600") << 3;
        QTest::newRow("an emoji at the end") << QStringLiteral("\U0001F600") << 5;
        QTest::newRow("a zero-width space") << QStringLiteral("\u200B") << 3;
        QTest::newRow("a soft hyphen at the end") << QStringLiteral("\u00AD") << 5;
    }
    void descriptionLimitUndo()
    {
        QFETCH(QString, key);
        QFETCH(int, at);
        QTextDocument controller;
        auto *field = place(new CustomDescriptionFormField(&controller, QStringLiteral("hint"), 380, false, 5));
        QPlainTextEdit *editor = field->editor();
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("abcdefgh"));
        QGuiApplication::clipboard()->setMimeData(mime);
        // Pasting eight letters into the empty field with a limit of 5 keeps "abcde" as one undo
        // step.
        editor->paste();
        QCOMPARE(controller.toPlainText(), QStringLiteral("abcde"));
        QTextCursor selection(&controller);
        selection.setPosition(1);
        selection.setPosition(3, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        mime = new QMimeData;
        mime->setText(QStringLiteral("XYZW"));
        QGuiApplication::clipboard()->setMimeData(mime);
        // The second paste is cut to "aXYde"; it too must be recorded as a single step.
        editor->paste();
        QCOMPARE(controller.toPlainText(), QStringLiteral("aXYde"));
        editor->undo();
        QCOMPARE(controller.toPlainText(), QStringLiteral("abcde"));
        // Two undos reach the empty document, so cutting added no extra steps between or after the
        // pastes.
        editor->undo();
        QCOMPARE(controller.toPlainText(), QString());
        editor->redo();
        QCOMPARE(controller.toPlainText(), QStringLiteral("abcde"));
        editor->redo();
        QCOMPARE(controller.toPlainText(), QStringLiteral("aXYde"));
        // After redoing both pastes nothing is left to redo, so no hidden step was recorded.
        QVERIFY(!controller.isRedoAvailable());
        // A key that finds no room leaves nothing to undo of its own, and Ctrl+Z still undoes.
        editor->setFocus();
        QTextCursor caret = editor->textCursor();
        caret.setPosition(at);
        editor->setTextCursor(caret);
        // The rejected key must not push an empty undo step, or the Ctrl+Z below would undo
        // nothing visible.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, key, Qt::NoModifier);
        QCOMPARE(controller.toPlainText(), QStringLiteral("aXYde"));
        QVERIFY(controller.isUndoAvailable());
        // Ctrl+Z is sent as a keystroke, so it goes through the editor's key handling rather than
        // a direct undo() call.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(controller.toPlainText(), QStringLiteral("abcde"));
        editor->undo();
        QCOMPARE(controller.toPlainText(), QString());
    }

    // Two fields share one document, one placed freely and one inside a layout, so a single
    // setPlainText drives both heights.
    void descriptionGrowsWithItsLines()
    {
        QTextDocument controller;
        auto *field = place(new CustomDescriptionFormField(&controller, QStringLiteral("hint"), 380, false, 500));
        // A container with a vertical layout and a trailing stretch, so the laid-out field gets
        // its preferred height instead of being stretched to fill the container.
        auto *inLayout = new QWidget(env->shell->currentWidget());
        auto *column = new QVBoxLayout(inLayout);
        auto *laidOut = new CustomDescriptionFormField(&controller, QStringLiteral("hint"), 380);
        column->addWidget(laidOut);
        column->addStretch();
        inLayout->resize(400, 600);
        inLayout->show();
        QCoreApplication::processEvents();
        // Heights are compared in units of the editor font's line spacing.
        const double line = QFontMetricsF(field->editor()->font()).lineSpacing();
        const int empty = field->height();
        // An empty field holds one line plus padding, so it stays under two lines plus 20 pixels.
        QVERIFY2(empty < 2 * line + 20, qPrintable(QString::number(empty))); // one line

        controller.setPlainText(QStringList(20, QStringLiteral("line")).join(QLatin1Char('\n')));
        QCoreApplication::processEvents();
        // Twenty lines are nineteen more than the first, so the height must grow by 19 line
        // spacings, within one pixel.
        QVERIFY2(qAbs(field->height() - empty - 19 * line) <= 1, qPrintable(QString::number(field->height())));
        QCOMPARE(field->editor()->verticalScrollBar()->value(), 0); // every line in view, the first at the top
        // The field inside the layout has reached the same height, so the layout takes the content
        // height from the field.
        QCOMPARE(laidOut->geometry().height(), field->height());   // the layout follows

        // A line longer than the field wraps, and takes the room of its wrapped lines.
        controller.setPlainText(QStringList(30, QStringLiteral("word")).join(QLatin1Char(' ')));
        QCoreApplication::processEvents();
        // Thirty words joined by spaces wrap at 380 wide, adding at least one line; the − 1
        // absorbs rounding.
        QVERIFY(field->height() >= empty + line - 1);
        controller.clear();
        QCoreApplication::processEvents();
        // Clearing returns exactly to the one-line height measured at the start.
        QCOMPARE(field->height(), empty);
    }

    // The hint of an empty field starts at its own leading edge: the left for a left-to-right
    // hint, the right for an Arabic one, also when the screen sets another hint later.
    void descriptionHintInItsDirection_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("fromTheRight");
        QTest::newRow("English") << QStringLiteral("Write a comment") << false;
        QTest::newRow("Arabic") << QStringLiteral("اكتب تعليقًا") << true;
    }
    void descriptionHintInItsDirection()
    {
        QFETCH(QString, hint);
        QFETCH(bool, fromTheRight);
        // No document is passed; the test only needs the placeholder.
        auto *field = place(new CustomDescriptionFormField(nullptr, QStringLiteral("x"), 380));
        // Setting the placeholder after construction covers the screen changing the hint later.
        field->editor()->setPlaceholderText(hint);
        QCoreApplication::processEvents();
        QWidget *viewport = field->editor()->viewport();
        const QImage picture = viewport->grab().toImage();
        // The hint is expected in the theme's labelMedium colour; pixels whose summed RGB distance
        // from it is under 60 count as hint.
        const QColor hintColour = kit::theme(field).textTheme.labelMedium.color;
        // left starts past the last column and right before the first, so any matching pixel
        // narrows them, and right > left then shows some hint was found.
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.alpha() > 0 && qAbs(c.red() - hintColour.red()) + qAbs(c.green() - hintColour.green())
                                             + qAbs(c.blue() - hintColour.blue()) < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        QVERIFY(right > left);
        // The document margin is the inset where text starts; the checks allow 3 more pixels of
        // slack.
        const int margin = int(field->editor()->document()->documentMargin());
        if (fromTheRight) {
            // A right-to-left hint must end near the right inset and start in the right half of
            // the viewport.
            QVERIFY2(right >= picture.width() - margin - 3, qPrintable(QString::number(right)));
            QVERIFY(left > picture.width() / 2);
        } else {
            QVERIFY2(left <= margin + 3, qPrintable(QString::number(left)));
            QVERIFY(right < picture.width() / 2);
        }
    }

    // The named icon draws at the default 25 × 25 and every fully opaque pixel is exactly the
    // requested colour; an unknown name keeps the requested size but has no image.
    void iconPaintsInOneColour()
    {
        auto *icon = place(new CustomIcon(QStringLiteral("medal-solid"), std::nullopt, ColorConstant::redQuorvin()));
        QCOMPARE(icon->size(), QSize(25, 25));
        QVERIFY(icon->hasImage());
        const QImage image = icon->grab().toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // Only fully opaque pixels are checked, since antialiased edges blend into the
                // transparent background.
                if (qAlpha(px) == 255) {
                    ++painted;
                    QCOMPARE(QColor(px).rgb(), ColorConstant::redQuorvin().rgb());
                }
            }
        // More than 50 opaque pixels shows the glyph was drawn, so the colour loop really checked
        // something.
        QVERIFY(painted > 50);
        auto *unknown = place(new CustomIcon(QStringLiteral("no-such-icon"), 18, Qt::black));
        QVERIFY(!unknown->hasImage());
        QCOMPARE(unknown->size(), QSize(18, 18));
    }

    // Without pulsing the ring stays at scale 1; with it the ring grows from 1.0 to 1.3 over 1000
    // ms and comes back to 1.0 over the next 1000 ms, all moved by the shell's clock.
    void bluetoothPulse()
    {
        auto *still = place(new AnimatedBluetoothIcon(ColorConstant::goldQuorvin(), false));
        auto *pulsing = place(new AnimatedBluetoothIcon(ColorConstant::goldQuorvin(), true));
        QCOMPARE(still->badgeRect().size(), QSizeF(25, 25));
        QVERIFY(pulsing->animationController());
        QCOMPARE(pulsing->ringScale(), 1.0);
        env->clock.advance(tk::milliseconds(496));
        // At 496 ms, about half the rise, the scale is near 1.15, midway between 1.0 and 1.3.
        QVERIFY(qAbs(pulsing->ringScale() - 1.15) < 0.01);
        env->clock.advance(tk::milliseconds(504));
        QCOMPARE(pulsing->ringScale(), 1.3);
        env->clock.advance(tk::milliseconds(1000));
        // Another 1000 ms brings the ring back to exactly 1.0, so one full cycle lasts 2000 ms.
        QCOMPARE(pulsing->ringScale(), 1.0);
        QCOMPARE(still->ringScale(), 1.0);
        // Five repaints over 500 ms while the ring changes must reuse a single build of the lower
        // layer, so only the ring is redrawn.
        for (int i = 0; i < 5; ++i) {
            env->clock.advance(tk::milliseconds(100));
            (void)pulsing->grab();
        }
        QCOMPARE(pulsing->lowerLayerBuilds(), 1);
        // The controller goes with the element.
        const int before = env->clock.pendingTimers();
        delete pulsing;
        QCOMPARE(env->clock.pendingTimers(), before - 1);
    }

    void textLinesAndEllipsis()
    {
        const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
        // At most 2 lines with an ellipsis: at 80 wide the text needs more than two lines, so this
        // widget's height is capped at exactly two line spacings.
        auto *two = place(new CustomText(text, Qt::AlignLeft, std::nullopt, TextOverflow::Ellipsis, 2));
        auto *all = place(new CustomText(text));
        const int line = QFontMetrics(all->font()).lineSpacing();
        QCOMPARE(two->heightForWidth(80), 2 * line);
        QVERIFY(all->heightForWidth(80) > 2 * line);
        // The default text style is Lato at size 15; a link defaults to size 13 in the gold
        // colour.
        QCOMPARE(all->effectiveStyle().fontSize, 15.0);
        QCOMPARE(all->effectiveStyle().family, QStringLiteral("Lato"));
        int taps = 0;
        auto *link = place(new CustomLink([&] { ++taps; }, QStringLiteral("Terms")));
        // A widget outside a layout is not sized for it, so the link is resized to its hint before
        // its centre is clicked.
        link->resize(link->sizeHint());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(taps, 1);
        QCOMPARE(link->effectiveStyle().color, ColorConstant::goldQuorvin());
        QCOMPARE(link->effectiveStyle().fontSize, 13.0);
    }

    // The link shows the tap ripple and only that: the pointer over it changes nothing, a press
    // spreads its colour from the press, which fades once the press is over. The focus from Tab
    // underlines it; the focus a click gives does not.
    void linkShowsTheRippleOnly()
    {
        int taps = 0;
        auto *link = place(new CustomLink([&] { ++taps; }, QStringLiteral("Terms and conditions")));
        link->resize(link->sizeHint());
        QCoreApplication::processEvents();
        const QImage rest = link->grab().toImage();
        // QEnterEvent carries local, window and global positions; sending it directly simulates
        // the pointer arriving without moving the real cursor.
        QEnterEvent enter(QPointF(5, 5), link->mapTo(link->window(), QPointF(5, 5)), link->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(link, &enter);
        // Whole images are compared, so hovering must not change a single pixel.
        QCOMPARE(link->grab().toImage(), rest);

        const QPoint middle = link->rect().center();
        QTest::mousePress(link, Qt::LeftButton, {}, middle);
        // Advancing by exactly the ripple growth time brings the ink to full size before the grab.
        env->clock.advance(CustomLink::kRippleGrowth);
        QVERIFY(link->showsRipple());
        const QImage pressed = link->grab().toImage();
        // The ink covers the link in its own colour, between the letters too.
        const QColor ink = pressed.pixelColor(2, 1);
        QVERIFY2(ink.alpha() > 0 && kittest::near(ink, ColorConstant::goldQuorvin(), 40),
                 qPrintable(ink.name(QColor::HexArgb)));
        QTest::mouseRelease(link, Qt::LeftButton, {}, middle);
        // The tap fires on release and is counted once.
        QCOMPARE(taps, 1);
        // After the fade time the ripple is gone and the link must match its rest image exactly.
        env->clock.advance(CustomLink::kRippleFade);
        QVERIFY(!link->showsRipple());
        QCOMPARE(link->grab().toImage(), rest);

        // Focus: by a click it looks as at rest, by Tab it is underlined.
        QApplication::setActiveWindow(env->shell.get());
        QVERIFY(QTest::qWaitForWindowActive(env->shell.get()));
        // A mouse-reason focus is set without a click, so no tap or ripple interferes with the
        // comparison.
        link->setFocus(Qt::MouseFocusReason);
        QVERIFY(link->hasFocus());
        QCOMPARE(link->grab().toImage(), rest);
        link->clearFocus();
        link->setFocus(Qt::TabFocusReason);
        QVERIFY(link->hasKeyboardFocus());
        const QImage focused = link->grab().toImage();
        // The underline lies in the bottom row; every row above it must match the rest image.
        const int bottom = focused.height() - 1;
        QVERIFY(kittest::near(focused.pixelColor(focused.width() / 2, bottom), ColorConstant::goldQuorvin(), 40));
        QCOMPARE(focused.copy(0, 0, focused.width(), bottom), rest.copy(0, 0, rest.width(), bottom));
        // Return on the keyboard-focused link triggers the tap like a click.
        QTest::keyClick(link, Qt::Key_Return);
        QCOMPARE(taps, 2);
    }

    // The checkbox does not toggle itself: it reports the opposite of its value and leaves value()
    // to its owner.
    void checkboxAsksForTheOpposite()
    {
        QList<bool> asked;
        auto *box = place(new CustomCheckbox(false, [&](bool v) { asked << v; }));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, 1)); // the tap area around the box
        QCOMPARE(asked, QList<bool>{true});
        QCOMPARE(box->value(), false);
        // Enter as well as Space, like every pressable element.
        QTest::keyClick(box, Qt::Key_Return);
        // true is asked twice because value() is still false after the first request.
        QCOMPARE(asked, (QList<bool>{true, true}));
    }

    void renderAll_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Builds one page with every element in the chosen theme, saves it as a PNG to look at, then
    // checks a few pixels against the design colours.
    void renderAll()
    {
        QFETCH(bool, dark);
        env->shell->setThemeMode(dark ? tk::ThemeMode::Dark : tk::ThemeMode::Light);
        const QColor background = env->shell->theme().scaffoldBackgroundColor;
        // The page fills itself with the theme's scaffold background, so rounded corners and
        // translucent faces are checked against a known colour.
        auto *page = new QWidget(env->shell->currentWidget());
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, background);
        page->setPalette(p);
        auto *column = new QVBoxLayout(page);
        auto *button = new CustomButton([] {}, std::nullopt, QStringLiteral("Sign in"), false, ColorConstant::goldQuorvin());
        column->addWidget(button);
        auto *disabled = new CustomButton({}, 300, QStringLiteral("Disabled"), false, ColorConstant::goldQuorvin());
        column->addWidget(disabled);
        column->addWidget(new CustomButton([] {}, 200, {}, true, ColorConstant::greenQuorvin()));
        column->addWidget(new CustomText(QStringLiteral("Body medium text in the current theme")));
        column->addWidget(new CustomLink([] {}, QStringLiteral("Terms and conditions")));
        column->addWidget(new CustomDivider);
        auto *row = new QHBoxLayout;
        for (const char *name : {"users-regular", "thumbs-up-regular", "check-solid", "crown-solid", "medal-solid"})
            row->addWidget(new CustomIcon(QString::fromLatin1(name), 25, ColorConstant::greyQuorvin()));
        row->addWidget(new CustomVerticalDivider);
        row->addWidget(new CustomCheckbox(true, {}));
        row->addWidget(new CustomCheckbox(false, {}));
        row->addWidget(new AnimatedBluetoothIcon(ColorConstant::goldQuorvin(), false));
        row->addStretch();
        column->addLayout(row);
        // Prefix and suffix bring their own margins.
        const auto inset = [](QWidget *icon) {
            auto *box = new QWidget;
            auto *margins = new QHBoxLayout(box);
            margins->setContentsMargins(12, 0, 12, 0);
            margins->addWidget(icon);
            return box;
        };
        column->addWidget(new CustomTextFormField(
            QStringLiteral("English"), inset(new CustomIcon(QStringLiteral("globe-solid"), 25, ColorConstant::greyQuorvin())),
            inset(new CustomIcon(QStringLiteral("check-solid"), 20, ColorConstant::goldQuorvin()))));
        auto *field = new CustomDescriptionFormField(nullptr, QStringLiteral("Describe the problem"), 380);
        column->addWidget(field);
        auto *chips = new CustomFilterChip({QStringLiteral("settings.select-language-item-1"),
                                            QStringLiteral("settings.select-language-item-2"),
                                            QStringLiteral("settings.select-language-item-3")},
                                           {QStringLiteral("settings.select-language-item-1")},
                                           ColorConstant::chipGoldQuorvin(), {}, {});
        column->addWidget(chips);
        // A near-opaque black backdrop (alpha 230) gives the loading overlay the same dark surface
        // in both themes.
        auto *overlay = new QWidget;
        overlay->setAutoFillBackground(true);
        QPalette black = overlay->palette();
        black.setColor(QPalette::Window, QColor(0, 0, 0, 230));
        overlay->setPalette(black);
        auto *overlayLayout = new QVBoxLayout(overlay);
        overlayLayout->addWidget(new CustomLoadingOverlay);
        overlay->setFixedHeight(280);
        column->addWidget(overlay);
        page->resize(640, 1000);
        page->show();
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        // The light and dark rows write separate files into the directory kittest::outputDir
        // returns for this suite.
        const QString file = kittest::outputDir(QStringLiteral("widget")) + (dark ? "/kit-dark.png" : "/kit-light.png");
        QVERIFY(image.save(file));

        // A few pixels the design fixes, each away from any text.
        const auto at = [page](const QWidget *widget, QPointF point) { return widget->mapTo(page, point.toPoint()); };
        const QRectF face = button->faceRect();
        const QRect chip = chips->chipRects().first(), other = chips->chipRects().at(1);
        const QWidget *chipRow = chips->widget(); // the chips' coordinates are the scrolled row's
        // The disabled face at 80 % alpha is expected as that translucent gold composited over the
        // page background, which kittest::over computes.
        QColor faded = ColorConstant::goldQuorvin();
        faded.setAlphaF(0.8f);
        // Each entry names the check, its page point and the expected colour, so a failure says
        // which design pixel went wrong.
        const struct {
            const char *what;
            QPoint point;
            QColor expected;
        } pixels[] = {
            {"button face", at(button, {face.left() + 6, face.center().y()}), ColorConstant::goldQuorvin()},
            {"button's rounded corner shows the page", at(button, face.topLeft() + QPointF(1, 1)), background},
            {"disabled button at 80 %", at(disabled, {face.left() + 6, face.center().y()}), kittest::over(faded, background)},
            {"description field border", at(field, QPointF(0, field->height() / 2)), CustomDescriptionFormField::borderColor()},
            {"description field's rounded corner", at(field, QPointF(0, 0)), background},
            {"selected chip", at(chipRow, QPointF(chip.left() + 4, chip.center().y())),
             dark ? ColorConstant::goldQuorvin() : ColorConstant::chipGoldQuorvin()},
            {"unselected chip", at(chipRow, QPointF(other.left() + 4, other.center().y())),
             dark ? ColorConstant::blackLightQuorvin() : ColorConstant::whiteA700()},
            {"unselected chip's outline", at(chipRow, QPointF(other.center().x(), other.top())), ColorConstant::lightGreyQuorvin()},
        };
        // Uses kittest::near without an explicit tolerance; the message prints the found and
        // expected colours by name.
        for (const auto &pixel : pixels)
            QVERIFY2(kittest::near(image.pixelColor(pixel.point), pixel.expected),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QLatin1String(pixel.what), image.pixelColor(pixel.point).name(),
                                         pixel.expected.name())));
    }
};

// QTEST_MAIN supplies main() and creates the application object that the widgets and the clipboard
// need.
QTEST_MAIN(TestKit)
#include "tst_kit.moc"
