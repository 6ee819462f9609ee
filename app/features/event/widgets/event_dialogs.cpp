#include "features/event/widgets/event_dialogs.h"

#include "core/providers/screen_watch.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/custom_button.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QKeyEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace {
// The switch at its natural size (track, thumb when on and off, outline).
constexpr double kTrackWidth = 52;
constexpr double kTrackHeight = 32;
constexpr double kThumbOn = 24;
constexpr double kThumbOff = 16;
constexpr double kOutline = 2;
// Room around the track for the keyboard's focus ring, and the ring (the close mark's look).
constexpr int kRingRoom = 4;
constexpr double kRingWidth = 1.5;

constexpr double kCloseSize = 20;
constexpr char32_t kCloseGlyph = 0xF00D;
constexpr int kDialogPadding = 20;
constexpr int kGapLabelSwitch = 12;
constexpr int kGapBelowRow = 16;
constexpr int kGapBelowText = 8;
constexpr double kStartWidth = 380;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

// ---- the switch

AbsentSwitch::AbsentSwitch(bool on, std::function<void(bool)> onChanged, QWidget *parent)
    : tk::Pressable(parent), m_on(on), m_onChanged(std::move(onChanged))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &tk::Pressable::clicked, this, &AbsentSwitch::toggle);
}

void AbsentSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QSize AbsentSwitch::sizeHint() const
{
    return {int(std::ceil(kTrackWidth * kScale)) + 2 * kRingRoom,
            int(std::ceil(kTrackHeight * kScale)) + 2 * kRingRoom};
}

void AbsentSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasKeyboardFocus()) {
        // Around the track, with a gap that keeps it apart from a gold track.
        const double half = kRingWidth / 2;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        painter.setPen(QPen(ColorConstant::goldQuorvin(), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.translate(kRingRoom, kRingRoom);
    painter.scale(kScale, kScale);
    const QRectF track(kOutline / 2, kOutline / 2, kTrackWidth - kOutline, kTrackHeight - kOutline);
    const double radius = track.height() / 2;
    const QColor offColor = kit::roles(this).switchOff;
    if (m_on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorConstant::goldQuorvin());
    } else {
        painter.setPen(QPen(offColor, kOutline));
        painter.setBrush(withAlpha(offColor, 0.15));
    }
    painter.drawRoundedRect(track, radius, radius);
    const double thumb = m_on ? kThumbOn : kThumbOff;
    const double centreX = m_on ? kTrackWidth - kTrackHeight / 2 : kTrackHeight / 2;
    const QRectF knob(centreX - thumb / 2, kTrackHeight / 2 - thumb / 2, thumb, thumb);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? ColorConstant::whiteA700() : offColor);
    painter.drawEllipse(knob);
}

void AbsentSwitch::keyPressEvent(QKeyEvent *event)
{
    // Enter goes on to the dialog, which starts.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    tk::Pressable::keyPressEvent(event);
}

void AbsentSwitch::toggle()
{
    m_on = !m_on;
    update();
    if (m_onChanged)
        m_onChanged(m_on);
}

// ---- the dialog's content

PutOnlineEventDialog::PutOnlineEventDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("putOnlineEventDialog"));
    auto *close = new TapIcon(kCloseGlyph, kCloseSize, kit::roles(this).icon, [this] {
        if (tk::Shell *shell = tk::Shell::of(this); shell && shell->currentWidget() == this)
            shell->pop();
    });
    close->setObjectName(QStringLiteral("closeControl"));
    followThemeRoles(this, m_themeScope, [close](const ThemeRoles &roles) { close->setColor(roles.icon); });

    // The medium title style; its colour stays the theme's text colour.
    tk::TextStyle title = kit::theme(this).textTheme.titleMedium;
    title.color = QColor();
    m_label = new CustomText({}, Qt::AlignLeading, title, TextOverflow::Ellipsis, 1);
    m_switch = new AbsentSwitch(m_absent, [this](bool on) {
        m_absent = on;
        update();
    });
    m_switch->setObjectName(kSwitchKey);
    m_text = new CustomText({});
    m_text->setFixedWidth(kContentSize.width());
    m_start = new CustomButton([this] { answer(); }, kStartWidth, {}, false, ColorConstant::goldQuorvin());
    m_start->setObjectName(kStartKey);
    // Like the confirmation dialogs' buttons, it takes the focus from the keyboard alone (a click
    // starts), so the focus it has as the dialog opens is the keys' and shows.
    m_start->setFocusPolicy(Qt::TabFocus);

    auto *content = tk::box(kContentSize);
    content->setLayout(tk::column({
        tk::aligned(close, Qt::AlignRight),
        tk::stretch(),
        tk::centered(tk::row({m_label, tk::gap(kGapLabelSwitch), m_switch})),
        tk::gap(kGapBelowRow),
        m_text,
        tk::gap(kGapBelowText),
        tk::centered(m_start),
        tk::stretch(),
    }));
    auto *padded = tk::column({content});
    padded->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    setLayout(padded);
    setFixedSize(kContentSize + QSize(2 * kDialogPadding, 2 * kDialogPadding));
    setTabOrder(close, m_switch);
    setTabOrder(m_switch, m_start);
    // Enter starts: the start button is the obvious one, and has the focus when the dialog opens.
    setFocusProxy(m_start);
    rebuild();
}

void PutOnlineEventDialog::rebuild()
{
    m_label->setText(kit::translate(this, kSwitchKey));
    m_label->updateGeometry();
    m_text->setText(kit::translate(this, kTextKey));
    m_text->updateGeometry();
    m_start->setText(kit::translate(this, kStartKey));
}

void PutOnlineEventDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter starts from anywhere in the dialog, also with the switch focused; never the
    // auto-repeat of the Enter that opened the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (!event->isAutoRepeat())
            answer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PutOnlineEventDialog::answer()
{
    if (tk::Shell *shell = tk::Shell::of(this); shell && shell->currentWidget() == this)
        shell->pop(QVariant(m_absent));
}

QCoro::Task<std::optional<bool>> EventDialogs::putOnlineEventDialog(QWidget *context)
{
    tk::Shell *shell = tk::Shell::of(context);
    if (!shell)
        co_return std::nullopt;
    tk::DialogOptions options;
    options.cornerRadius = 16;
    const std::optional<QVariant> answer = co_await shell->showDialog(new PutOnlineEventDialog, options);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toBool();
}
