/*
 * Builds the phone field: a CountrySelector drawn as the leading element of an OutlinedInput,
 * whose line edit takes digits only and reports its edits as changed(). A tap on the selector runs
 * pickCountry, which waits on the shell's country dialog and feeds the pick to setRegion.
 * setRegion resets the example hint and resizes the selector. An event filter on the number input
 * turns Enter into submitted().
 */
#include "features/login/widgets/phone_field.h"

#include "features/login/models/phone_country.h"
#include "features/login/widgets/country_picker_dialog.h"
#include "features/login/widgets/outlined_input.h"
#include "widget/asset_image.h"
#include "widget/icon_cache.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/pressable.h>

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr QSizeF kFlag{28, 21};
constexpr double kCaretSize = 12;
constexpr int kFlagGap = 8;
constexpr int kCaretGap = 6;
constexpr double kCodeSize = 16;

// The flag, the dialling code and a caret: a tap target that opens the list of countries.
class CountrySelector : public tk::Pressable {
public:
    CountrySelector(PhoneField *field) : tk::Pressable(field), _field(field)
    {
        setObjectName(QStringLiteral("country-selector"));
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        kit::onThemeChanged(this, [this] { refresh(); });
        connect(this, &tk::Pressable::clicked, this, [this] { _field->openCountries(); });
    }

    void refresh()
    {
        // Recomputes the fixed size from sizeHint, so a longer dialling code widens the selector
        // within the row.
        updateGeometry();
        setFixedSize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        // Width is flag, gap, code text, gap and caret: with a code 30 wide, ceil(28 + 8 + 30 + 6
        // + 12) = 84; height is the flag's 21 plus 8, so 29.
        const double text = QFontMetricsF(textStyle().font()).horizontalAdvance(_field->dialCode());
        return {int(std::ceil(kFlag.width() + kFlagGap + text + kCaretGap + kCaretSize)), int(kFlag.height()) + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const tk::TextStyle text = textStyle();
        const double middle = height() / 2.0;
        const QPixmap flag = IconCache::image(AssetImage::resourcePath(PhoneCountry::flagAsset(_field->regionCode())),
                                              kFlag, devicePixelRatioF());
        if (!flag.isNull())
            painter.drawPixmap(QPointF(0, middle - flag.deviceIndependentSize().height() / 2), flag);
        painter.setFont(text.font());
        painter.setPen(text.color);
        const QString code = _field->dialCode();
        const double codeWidth = QFontMetricsF(text.font()).horizontalAdvance(code);
        // The code starts after the flag and its gap at x = 36 and spans the full height, so
        // AlignVCenter centres it.
        const QRectF codeBox(kFlag.width() + kFlagGap, 0, codeWidth + 1, height());
        painter.drawText(codeBox, Qt::AlignLeft | Qt::AlignVCenter, code);
        const QPixmap caret = IconCache::pixmap(QStringLiteral("caret-down-solid"), kCaretSize, text.color,
                                                devicePixelRatioF());
        if (!caret.isNull())
            painter.drawPixmap(QPointF(codeBox.right() + kCaretGap - 1, middle - kCaretSize / 2), caret);
        if (hasFocus()) {
            QColor ring = kit::theme(this).selectionColor;
            painter.setPen(QPen(ring, 2));
            // The 2-wide focus ring is inset by 1 so its stroke stays inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    tk::TextStyle textStyle() const
    {
        tk::TextStyle text = kit::theme(this).textTheme.bodyMedium;
        text.fontSize = kCodeSize;
        return text;
    }

    PhoneField *_field;
};

// Shows the list of countries over the screen and applies the pick, if the field is still there.
QCoro::Task<> pickCountry(QPointer<PhoneField> field)
{
    // Without a live field, or a shell above it, there is nothing to show the dialog on.
    tk::Shell *shell = field ? tk::Shell::of(field) : nullptr;
    if (!shell)
        co_return;
    const std::optional<QVariant> picked = co_await shell->showDialog(new CountryPickerDialog(field->regionCode()));
    // The field can be destroyed while the dialog is open, so the guarded pointer is checked again
    // after the wait.
    if (!field)
        co_return;
    // A dismissed dialog or an invalid value leaves the country as it was; focus goes back to the
    // number either way.
    if (picked && picked->isValid())
        field->setRegion(picked->toString());
    field->numberInput()->setFocus(Qt::OtherFocusReason);
}

} // namespace

QValidator::State DigitsOnlyValidator::validate(QString &input, int &position) const
{
    QString digits;
    digits.reserve(input.size());
    int kept = 0;
    // Keeps each decimal digit of any script as its ASCII digit and moves the cursor back by the
    // characters dropped before it: "3a4" with the cursor at 2 becomes "34" with the cursor at 1.
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c.category() != QChar::Number_DecimalDigit)
            continue;
        digits.append(QChar(u'0' + c.digitValue()));
        if (i < position)
            ++kept;
    }
    input = digits;
    position = kept;
    return Acceptable;
}

PhoneField::PhoneField(const QString &regionCode, QWidget *parent)
    : QWidget(parent), _regionCode(regionCode), _selector(new CountrySelector(this)),
      _input(new OutlinedInput(_selector, kSize, OutlinedInput::Hint::Gold))
{
    setFixedSize(kSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_input);
    QLineEdit *number = _input->lineEdit();
    number->setObjectName(QStringLiteral("phone-number"));
    number->setValidator(new DigitsOnlyValidator(number));
    number->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(number, &QLineEdit::textChanged, this, &PhoneField::changed);
    // Enter submits once for a key held down (QLineEdit's returnPressed comes with every repeat):
    // the auto-repeat would reach the code step that the first Enter opened.
    number->installEventFilter(this);
    setFocusProxy(number);
    // Here the region equals the stored one, so no changed() is emitted; the call only sets the
    // hint and sizes the selector.
    setRegion(regionCode);
}

QString PhoneField::dialCode() const
{
    return QStringLiteral("+") + QString::number(PhoneCountries::callingCode(_regionCode));
}

QString PhoneField::nationalNumber() const
{
    return numberInput()->text();
}

QLineEdit *PhoneField::numberInput() const
{
    return _input->lineEdit();
}

void PhoneField::setRegion(const QString &regionCode)
{
    const bool changedRegion = regionCode != _regionCode;
    _regionCode = regionCode;
    numberInput()->setPlaceholderText(PhoneCountries::exampleNumber(regionCode));
    static_cast<CountrySelector *>(_selector)->refresh();
    if (changedRegion)
        emit changed();
}

void PhoneField::openCountries()
{
    pickCountry(QPointer(this));
}

bool PhoneField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == numberInput() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat())
                emit submitted();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
