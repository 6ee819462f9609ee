/*
 * Builds the event statistics dialog: four square counter cells in a two-by-two grid under a close
 * control, shown through the shell. EventStatisticsDialog::open finds the shell of a context
 * widget and hands it a new dialog. The dialog's constructor reads each count from the optional
 * model and passes it to one EventStatisticBox subclass, which fixes the icon, the label key and
 * whether the label may be cut. Each cell formats its number once with counterText and takes its
 * label from the translation of its key in rebuild, so values never change after construction.
 */
#include "features/event/widgets/event_statistics.h"

#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qint64 kCounterCap = 9999;
constexpr int kCellPadding = 14;
constexpr int kCellRadius = 12;
constexpr int kGapBelowIcon = 10;
constexpr int kGapBelowLabel = 4;
constexpr double kValueFontSize = 24;
constexpr double kCloseSize = 20;
constexpr int kDialogPadding = 20;
constexpr char32_t kCloseGlyph = 0xF00D;
constexpr char32_t kPresentGlyph = 0xE595; // users-viewfinder
constexpr char32_t kChecksGlyph = 0xF00C;

// Side of one square cell: half the content width less the gap between the two columns, (300 - 10)
// / 2 = 145, so two cells and the gap fill the width exactly.
int cellSide()
{
    return (EventStatisticsDialog::kContentSize.width() - EventStatisticsDialog::kCellGap) / 2;
}
} // namespace

QString counterText(std::optional<qint64> value)
{
    if (!value)
        return QStringLiteral("–");
    if (*value > kCounterCap)
        return QString::number(kCounterCap) + QLatin1Char('+');
    return QString::number(*value);
}

// ---- one cell

EventStatisticBox::EventStatisticBox(QWidget *icon, const QString &labelKey, bool cutLabel,
                                     std::optional<qint64> value, QWidget *parent)
    : QWidget(parent), m_labelKey(labelKey)
{
    // A cut label is held to one line and ends in an ellipsis; otherwise no line limit is given
    // and overflow clips. The text starts empty and is filled by rebuild below.
    m_label = new CustomText({}, Qt::AlignLeading, std::nullopt, cutLabel ? TextOverflow::Ellipsis : TextOverflow::Clip,
                             cutLabel ? std::optional<int>(1) : std::nullopt);
    m_label->setObjectName(QStringLiteral("label"));
    // The title style, large; the colour stays the theme's text colour.
    tk::TextStyle valueStyle = kit::theme(this).textTheme.titleMedium;
    valueStyle.color = QColor();
    valueStyle.fontSize = kValueFontSize;
    m_value = new CustomText(counterText(value), Qt::AlignLeading, valueStyle, TextOverflow::Ellipsis, 1);
    m_value->setObjectName(QStringLiteral("value"));
    setFixedSize(cellSide(), cellSide());
    auto *column = tk::column({
        tk::aligned(icon, Qt::AlignLeft),
        tk::gap(kGapBelowIcon),
        m_label,
        tk::gap(kGapBelowLabel),
        m_value,
        tk::stretch(),
    });
    column->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
    setLayout(column);
    // rebuild reads the label's translation from its key and can be called again to re-read it;
    // updateGeometry lets the layout measure the new text.
    rebuild();
}

void EventStatisticBox::rebuild()
{
    m_label->setText(kit::translate(this, m_labelKey));
    m_label->updateGeometry();
}

QString EventStatisticBox::valueText() const
{
    return m_value->text();
}

void EventStatisticBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cell;
    // The cell has no background of its own: it paints a rounded rectangle over its whole rect in
    // the theme's side-panel colour, antialiased so the corners stay smooth.
    cell.addRoundedRect(QRectF(rect()), kCellRadius, kCellRadius);
    painter.fillPath(cell, kit::roles(this).sidePanel);
}

MembersTotalStats::MembersTotalStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent)
    : EventStatisticBox(new CustomIcon(QStringLiteral("users-regular"), 25, iconColor), kLabelKey, true, value, parent)
{
    setObjectName(QStringLiteral("membersTotalStats"));
}

PresentMembersStats::PresentMembersStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent)
    : EventStatisticBox(new IconGlyph(kPresentGlyph, 25, iconColor), kLabelKey, false, value, parent)
{
    setObjectName(QStringLiteral("presentMembersStats"));
}

LikeStats::LikeStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent)
    : EventStatisticBox(new CustomIcon(QStringLiteral("thumbs-up-regular"), 28, iconColor), kLabelKey, true, value,
                        parent)
{
    setObjectName(QStringLiteral("likeStats"));
}

ChecksStats::ChecksStats(const QColor &iconColor, std::optional<qint64> value, QWidget *parent)
    : EventStatisticBox(new IconGlyph(kChecksGlyph, 30, iconColor), kLabelKey, true, value, parent)
{
    setObjectName(QStringLiteral("checksStats"));
}

// ---- the dialog

EventStatisticsDialog::EventStatisticsDialog(const std::optional<SingleEventStatisticsModel> &statistics,
                                             const QColor &iconColor, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("eventStatisticsDialog"));
    // Calls the given member-function count on the model when there is one, otherwise yields an
    // empty optional so the cell shows a dash.
    const auto count = [&](qint64 (SingleEventStatisticsModel::*field)() const) -> std::optional<qint64> {
        return statistics ? std::optional<qint64>(((*statistics).*field)()) : std::nullopt;
    };
    // Pops the shell only while this dialog is its current widget, so a late tap cannot remove
    // whatever else is on top.
    auto *close = new TapIcon(kCloseGlyph, kCloseSize, iconColor, [this] {
        if (tk::Shell *shell = tk::Shell::of(this); shell && shell->currentWidget() == this)
            shell->pop();
    });
    close->setObjectName(QStringLiteral("closeControl"));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kCellGap);
    grid->addWidget(new MembersTotalStats(iconColor, count(&SingleEventStatisticsModel::subscribersCount)), 0, 0);
    grid->addWidget(new PresentMembersStats(iconColor, count(&SingleEventStatisticsModel::participantsOnlineCount)), 0,
                    1);
    // likesCount already yields an optional, so it is passed as it is rather than through count;
    // an answer without a likes count also shows a dash.
    grid->addWidget(new LikeStats(iconColor, statistics ? statistics->likesCount() : std::nullopt), 1, 0);
    grid->addWidget(new ChecksStats(iconColor, count(&SingleEventStatisticsModel::appliedChecksCount)), 1, 1);

    // The stretch pushes the grid to the bottom of the fixed content box, under the close control.
    auto *content = tk::box(kContentSize);
    content->setLayout(tk::column({
        tk::aligned(close, Qt::AlignRight),
        tk::stretch(),
        grid,
    }));
    auto *padded = tk::column({content});
    padded->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    setLayout(padded);
    // The outer size adds the padding on each side: 300 + 40 by 380 + 40, that is 340 by 420.
    setFixedSize(kContentSize + QSize(2 * kDialogPadding, 2 * kDialogPadding));
}

void EventStatisticsDialog::open(QWidget *context, const std::optional<SingleEventStatisticsModel> &statistics,
                                 const QColor &iconColor)
{
    tk::Shell *shell = tk::Shell::of(context);
    // Without a shell there is nowhere to show the dialog, so none is created.
    if (!shell)
        return;
    tk::DialogOptions options;
    options.cornerRadius = 16;
    // Nothing waits for its answer.
    shell->showDialog(new EventStatisticsDialog(statistics, iconColor), options);
}
