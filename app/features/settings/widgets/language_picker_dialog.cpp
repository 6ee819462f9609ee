/*
 * Builds the language picker's content: a close icon above one pressable row per language option.
 * The keyboard is handled by the dialog and not by the rows. A row's click and Enter on the
 * arrow-key row both go through _pick, which hands the option and the store read at construction
 * to the caller's callback. Each row paints itself: a filled rounded rectangle when selected, an
 * outline when current, nothing otherwise.
 */
#include "features/settings/widgets/language_picker_dialog.h"

#include "core/services/storage/storage_service_provider.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/layout.h>

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr char32_t kCloseGlyph = 0xF00D;
constexpr double kCloseSize = 24;
constexpr int kGapAroundTopLine = 16;
constexpr double kCornerRadius = 12;
constexpr QSizeF kFlagBox{35, 35};
constexpr int kLeastFlagWidth = 25;
constexpr int kRowPadding = 16;
constexpr int kGapAfterFlag = 16;
constexpr double kCurrentOutline = 1.5;
constexpr double kRowRadius = 12;

} // namespace

// ---- LanguagePickerRow

LanguagePickerRow::LanguagePickerRow(const LanguageOption &option, bool selected, std::function<void()> onTap,
                                     QWidget *parent)
    : tk::Pressable(parent), _option(option), _selected(selected), _onTap(std::move(onTap)),
      _label(new CustomText({}, Qt::AlignLeading | Qt::AlignVCenter, std::nullopt, TextOverflow::Ellipsis, 1))
{
    // The row is named by its label key, so item 3 gives "settings.select-language-item-3".
    setObjectName(option.labelKey());
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // Rows never take focus, so every key reaches the dialog, which moves the current row itself.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
    connect(this, &tk::Pressable::clicked, this, [this] {
        // The callback is copied before it runs because the pick can destroy this row, and with it
        // _onTap, while the call is still in progress.
        if (_onTap) {
            auto action = _onTap; // the pick closes the picker
            action();
        }
    });
    auto *flag = new AssetImage(option.flag(), kFlagBox);
    // The slot is at least kLeastFlagWidth wide; with the 35-pixel flag box it is 35 by 35, and
    // the flag is centred in it.
    auto *flagSlot = tk::box({std::max(kLeastFlagWidth, int(kFlagBox.width())), int(kFlagBox.height())});
    flagSlot->setLayout(tk::center(flag));
    auto *line = tk::row({tk::gap(kRowPadding), flagSlot, tk::gap(kGapAfterFlag), tk::expanded(_label),
                          tk::gap(kRowPadding)});
    setLayout(line);
    rebuild();
    // The label is restyled and translated again whenever the theme changes.
    kit::onThemeChanged(this, [this] { rebuild(); });
}

void LanguagePickerRow::setCurrent(bool current)
{
    // Repaints only when the value really changes.
    if (current != _current) {
        _current = current;
        update();
    }
}

void LanguagePickerRow::rebuild()
{
    _label->setStyle(kit::theme(this).textTheme.titleSmall);
    _label->setText(kit::translate(this, _option.labelKey()));
}

void LanguagePickerRow::paintEvent(QPaintEvent *)
{
    // With neither flag set nothing is drawn, and the translucent background shows through.
    if (!_selected && !_current)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        painter.fillPath(path, kit::isDark(this) ? ColorConstant::blackLightQuorvin() : ColorConstant::chipGoldQuorvin());
    }
    if (_current) {
        // The outline is inset by half its width, 0.75, so the 1.5-pixel stroke stays inside the
        // row.
        const double half = kCurrentOutline / 2;
        painter.setPen(QPen(ColorConstant::goldQuorvin(), kCurrentOutline));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRowRadius, kRowRadius);
    }
}

// ---- LanguagePickerDialog

LanguagePickerDialog::LanguagePickerDialog(OnPick onPick, QWidget *parent) : QWidget(parent), _onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("languagePicker"));
    setFocusPolicy(Qt::StrongFocus);
    // The width is the content plus both side paddings, 250 + 2 * 32 = 314, and the height is a
    // fixed 600.
    setFixedSize(kContentWidth + 2 * kSidePadding, kContentHeight);
    // Without a provider container the store stays null, and the pick callback is handed null.
    if (tk::ProviderContainer *container = tk::ProviderScope::containerFor(this))
        _storage = container->read(storageServiceProvider);

    auto *close = new TapIcon(kCloseGlyph, kCloseSize, ColorConstant::goldQuorvin(), [this] { _close(); });
    // Escape closes the picker too.
    close->leaveTabOrder();
    close->setObjectName(kCloseName);
    auto *list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const QList<LanguageOption> &options = languageOptions();
    for (qsizetype i = 0; i < options.size(); ++i) {
        // The row's action captures the index, not the option, so _pick reads the option back from
        // _rows.
        auto *row = new LanguagePickerRow(options.at(i), options.at(i).item == kSelectedItem,
                                          [this, i] { _pick(int(i)); });
        _rows.append(row);
        list->addWidget(row);
    }
    QVBoxLayout *content = tk::column({
        tk::gap(kGapAroundTopLine),
        tk::aligned(close, Qt::AlignRight),
        tk::gap(kGapAroundTopLine),
        list,
        tk::stretch(),
    });
    content->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    setLayout(content);
}

tk::DialogOptions LanguagePickerDialog::dialogOptions()
{
    tk::DialogOptions options;
    options.cornerRadius = kCornerRadius;
    return options;
}

void LanguagePickerDialog::rebuild()
{
    for (LanguagePickerRow *row : std::as_const(_rows))
        row->rebuild();
}

void LanguagePickerDialog::keyPressEvent(QKeyEvent *event)
{
    // With ten rows last is 9: Down from -1 goes to 0 and stops at 9, and Up from -1 goes to 9 and
    // stops at 0.
    const int last = int(_rows.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Down:
        _setCurrentRow(_current < 0 ? 0 : std::min(_current + 1, last));
        return;
    case Qt::Key_Up:
        _setCurrentRow(_current < 0 ? last : std::max(_current - 1, 0));
        return;
    case Qt::Key_Home:
        _setCurrentRow(0);
        return;
    case Qt::Key_End:
        _setCurrentRow(last);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // An auto-repeated Enter or Space is swallowed without picking.
        if (event->isAutoRepeat())
            return;
        if (_current >= 0) {
            _pick(_current);
            return;
        }
        // Before any arrow key there is no current row, so Enter or Space goes on to the base
        // handler.
        break;
    default:
        break;
    }
    // Escape and the rest go on to the dialog.
    QWidget::keyPressEvent(event);
}

void LanguagePickerDialog::_setCurrentRow(int index)
{
    _current = index;
    // Every row is updated, so only the row at index stays outlined.
    for (qsizetype i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setCurrent(i == index);
}

void LanguagePickerDialog::_pick(int index)
{
    if (!_onPick)
        return;
    // The callback closes the picker: take what it needs first.
    const LanguageOption option = _rows.at(index)->option();
    // The callback is copied as well, so the copy still exists if the dialog is destroyed during
    // the call.
    auto pick = _onPick;
    pick(option, _storage);
}

void LanguagePickerDialog::_close()
{
    tk::Shell *shell = tk::Shell::of(this);
    // Pops only while the picker is the shell's top widget, so a close after the picker has gone
    // does nothing.
    if (shell && shell->currentWidget() == this)
        shell->pop();
}
