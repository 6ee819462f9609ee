/*
 * Builds the search field: a painted rounded fill holding a row of magnifier, QLineEdit and
 * ClearControl. The bar filters its field's events. While the field has focus, it also filters
 * every event of the application, so that a press outside the bar, like Escape, takes the focus
 * away. User edits reach onChanged, and presses on the cross reach onClear only while setShowClear
 * has enabled it.
 */
#include "features/event/widgets/simply_search_bar.h"

#include "utils/color_constant.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <tk/views/layout.h>
#include <tk/views/pressable.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kCornerRadius = 12;
constexpr int kIconBox = 40; // the magnifier's and the clear control's square
constexpr double kIconSize = 16;
constexpr char32_t kMagnifier = 0xF002;
constexpr char32_t kCross = 0xF00D;
constexpr double kHintOpacity = 0.7;
} // namespace

// The cross at the end of the field: white and pressable while there is text to clear, otherwise
// transparent and inert.
class SimplySearchBar::ClearControl : public tk::Pressable {
public:
    explicit ClearControl(QWidget *parent = nullptr) : tk::Pressable(parent)
    {
        setObjectName(QStringLiteral("simplySearchBar.clear"));
        setFixedSize(kIconBox, kIconBox);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A disabled control paints nothing, so it stays transparent. Being disabled, it also
        // receives no press.
        if (!isEnabled())
            return;
        QPainter painter(this);
        IconGlyph::paint(painter, QRectF(rect()), kCross, kIconSize, ColorConstant::whiteA700());
    }
};

SimplySearchBar::SimplySearchBar(bool showClear, QColor fillColor, const QString &hintText,
                                 std::function<void(const QString &)> onChanged, std::function<void()> onClear,
                                 QWidget *parent)
    : QWidget(parent), _showClear(showClear), _fillColor(std::move(fillColor)), _onChanged(std::move(onChanged)),
      _field(new QLineEdit), _clear(new ClearControl)
{
    setObjectName(QStringLiteral("simplySearchBar"));
    setFixedSize(kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::IBeamCursor);
    // Focus given to the bar goes to the line edit.
    setFocusProxy(_field);

    auto *magnifier = new IconGlyph(kMagnifier, kIconSize, ColorConstant::whiteA700());
    magnifier->setFixedSize(kIconBox, kIconBox);
    // The magnifier is transparent to the mouse, so a press on it lands on the bar, whose
    // mousePressEvent moves the focus into the field.
    magnifier->setAttribute(Qt::WA_TransparentForMouseEvents);

    _field->setObjectName(QStringLiteral("onboarding-phone.area-search"));
    _field->setFrame(false);
    _field->setAttribute(Qt::WA_MacShowFocusRect, false);
    _field->setPlaceholderText(hintText);
    // The bar watches the field's own events for focus changes and Escape.
    _field->installEventFilter(this);
    TextCaret::attach(_field, ColorConstant::whiteA700()); // white on the gold fill
    _applyStyle();
    kit::onThemeChanged(this, [this] { _applyStyle(); });

    // textEdited fires only for edits by the user, not for setText, so clearing the field from
    // code does not call onChanged. The callback is copied before the call, so the copy runs even
    // if the callback replaces _onChanged.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_onChanged) {
            auto changed = _onChanged;
            changed(text);
        }
    });
    // onClear lives only in this lambda; the bar does not store it.
    connect(_clear, &tk::Pressable::clicked, this, [onClear = std::move(onClear)] {
        if (onClear)
            onClear();
    });
    // Applies the starting enabled state to the cross.
    setShowClear(showClear);

    setLayout(tk::row({magnifier, tk::expanded(_field), _clear}));
}

SimplySearchBar::~SimplySearchBar()
{
    // Removes the application filter in case the bar is destroyed while its field still has the
    // focus.
    _followPressesOutside(false);
}

void SimplySearchBar::setShowClear(bool show)
{
    _showClear = show;
    // The enabled state decides both whether the cross is drawn and whether it takes presses.
    // update() repaints it whichever way the state changes.
    _clear->setEnabled(show);
    _clear->update();
}

void SimplySearchBar::setHintText(const QString &hintText)
{
    _field->setPlaceholderText(hintText);
}

void SimplySearchBar::_applyStyle()
{
    const tk::TextStyle &body = kit::theme(this).textTheme.bodyMedium;
    _field->setFont(body.font());
    const QColor white = ColorConstant::whiteA700();
    QColor hint = white;
    // The hint uses the same white at 0.7 opacity.
    hint.setAlphaF(kHintOpacity);
    QPalette palette = _field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A transparent base lets the bar's rounded fill show through the field. All three colour
        // groups are set, so the field looks the same whether focused, unfocused or disabled.
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, white);
        palette.setColor(group, QPalette::PlaceholderText, hint);
    }
    kit::setSelectionColors(palette, kit::theme(this), white);
    _field->setPalette(palette);
}

void SimplySearchBar::_followPressesOutside(bool follow)
{
    // The flag keeps installing and removing paired: the application filter is installed only when
    // it is absent and removed only when present.
    if (follow == _followingPresses)
        return;
    _followingPresses = follow;
    if (follow)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool SimplySearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field) {
        switch (event->type()) {
        case QEvent::FocusIn:
            _followPressesOutside(true);
            break;
        case QEvent::FocusOut:
            _followPressesOutside(false);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // Escape is swallowed by returning true. Clearing the focus sends FocusOut, which
                // this same filter turns into stopping the outside watch.
                _field->clearFocus();
                return true;
            }
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // While the field has the focus, every press reaches this filter first: one outside the bar
    // takes the focus away (and goes on to where it was aimed).
    if (event->type() == QEvent::MouseButtonPress) {
        // Presses on the bar or on widgets inside it keep the focus. Objects that are not widgets
        // give a null cast and are ignored. The press is never consumed here.
        auto *target = qobject_cast<QWidget *>(watched);
        if (target && target != this && !isAncestorOf(target))
            _field->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void SimplySearchBar::mousePressEvent(QMouseEvent *event)
{
    // A press on the magnifier or the padding goes to the text.
    _field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void SimplySearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // Only the rounded rect is filled, and the widget is translucent, so the corners outside the
    // 12 radius stay see-through.
    painter.fillPath(shape, _fillColor);
}
