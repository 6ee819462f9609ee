#include "features/event/widgets/members_tile.h"

#include "core/providers/custom_datetime.h"
#include "core/widgets/circular_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "utils/color_constant.h"
#include "widget/custom_divider.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

#include <QPainter>

namespace {
constexpr int kLeadingInset = 16;
constexpr int kTrailingInset = 24;
constexpr int kGapAfterPicture = 16;
constexpr double kPictureRadius = 30;
constexpr int kRingWidth = 2;
constexpr int kRingSide = int(2 * kPictureRadius) + 2 * kRingWidth; // 64
constexpr int kGapBelowTitle = 4;
constexpr double kSuspendedIconSize = 18;
constexpr int kDividerInset = 16;
constexpr char32_t kUserGlyph = 0xF007;

// The placeholder's shapes, in the places of the tile's picture and texts.
constexpr int kPlaceholderDisc = 50;
constexpr int kBarHeight = 8;
constexpr int kTitleBarWidth = 160;
constexpr int kDateBarWidth = 100;
constexpr int kBarGap = 12;

// Shapes in the round image's grey, smooth and without outline, from here on.
void fillGrey(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorConstant::greyQuorvin());
}

// A member without a picture: the round image's grey disc with the user glyph on it.
class NoPicture : public QWidget {
public:
    NoPicture()
    {
        setObjectName(QStringLiteral("membersTile.noPicture"));
        const int side = int(2 * kPictureRadius);
        setFixedSize(side, side);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        fillGrey(painter);
        painter.drawEllipse(QRectF(rect()));
        IconGlyph::paint(painter, QRectF(rect()), kUserGlyph, kPictureRadius, ColorConstant::whiteA700());
    }
};

// What the placeholder row shimmers: a disc and two rounded bars.
class PlaceholderShape : public QWidget {
public:
    PlaceholderShape()
    {
        setFixedHeight(MembersTile::kHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        fillGrey(painter);
        // In the 80 high row, middle is 40. The disc's left is 16 + (64 − 50) / 2 = 23, which
        // centres the 50 disc where the 64 ring stands, and its top is 15. Both bars start at 16 +
        // 64 + 16 = 96. The title bar's top is 40 − 6 − 8 = 26 and the date bar's top is 46,
        // leaving a 12 gap around the middle.
        const double middle = height() / 2.0;
        const double discLeft = kLeadingInset + (kRingSide - kPlaceholderDisc) / 2.0;
        painter.drawEllipse(QRectF(discLeft, middle - kPlaceholderDisc / 2.0, kPlaceholderDisc, kPlaceholderDisc));
        const double barLeft = kLeadingInset + kRingSide + kGapAfterPicture;
        const double radius = kBarHeight / 2.0;
        const double titleTop = middle - kBarGap / 2.0 - kBarHeight;
        painter.drawRoundedRect(QRectF(barLeft, titleTop, kTitleBarWidth, kBarHeight), radius, radius);
        painter.drawRoundedRect(QRectF(barLeft, middle + kBarGap / 2.0, kDateBarWidth, kBarHeight), radius, radius);
    }
};
} // namespace

// The picture inside its gold ring; the image is made again only when the address changes.
class MembersTile::Picture : public QWidget {
public:
    Picture()
    {
        setFixedSize(kRingSide, kRingSide);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setUrl(const std::optional<QString> &url)
    {
        // The first call always builds content, even when there is no URL, because _content starts
        // null. Later calls with an equal URL, or with no URL both times, keep the widget and so
        // do not load the image again.
        if (_content && url == _url)
            return;
        _url = url;
        // The previous content is deleted before its replacement is built.
        delete _content;
        if (url)
            _content = new CircularCachedNetworkImage(*url, kPictureRadius, this);
        else
            _content = new NoPicture;
        // setParent covers NoPicture, which is made without a parent. A child added after its
        // parent is shown stays hidden until show() is called.
        _content->setParent(this);
        // Moving it in by the ring width puts the 60 disc inside the 64 box, 2 from each side.
        _content->move(kRingWidth, kRingWidth);
        _content->show();
    }
    QWidget *content() const { return _content; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ColorConstant::goldQuorvin(), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the ellipse, so shrinking the rect by half the pen width keeps the
        // 2 wide stroke inside the 64 box.
        const double half = kRingWidth / 2.0;
        painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
    }

private:
    std::optional<QString> _url;
    QWidget *_content = nullptr;
};

MembersTile::MembersTile(bool isDark, const EventMember &member, std::function<void()> onTap, QWidget *parent)
    : tk::Pressable(parent), _isDark(isDark), _member(member), _onTap(std::move(onTap)), _picture(new Picture),
      _title(new CustomText({}, Qt::AlignLeft, std::nullopt, TextOverflow::Ellipsis, 1)),
      _subtitle(new CustomText({}, Qt::AlignLeft, std::nullopt, TextOverflow::Ellipsis, 1)),
      _suspendedIcon(new CustomIcon(kSuspendedIcon, kSuspendedIconSize, suspendedIconColor(isDark)))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &tk::Pressable::clicked, this, [this] {
        if (_onTap) {
            auto onTap = _onTap; // the action may replace this tile
            onTap();
        }
    });
    _title->setObjectName(QStringLiteral("membersTile.title"));
    _subtitle->setObjectName(QStringLiteral("membersTile.subtitle"));
    _suspendedIcon->setObjectName(kSuspendedIcon);
    _applyStyle();
    // Only the title's text style follows the theme. The suspended icon's colour follows setDark
    // instead.
    kit::onThemeChanged(this, [this] { _applyStyle(); });

    // The stretches above and below the texts centre the name and date vertically in the 80 high
    // row. The expanded column takes all the width between the picture and the icon, which is
    // where the ellipsis cuts long names.
    setLayout(tk::row({
        tk::gap(kLeadingInset),
        _picture,
        tk::gap(kGapAfterPicture),
        tk::expanded(tk::column({tk::stretch(), _title, tk::gap(kGapBelowTitle), _subtitle, tk::stretch()})),
        tk::gap(kGapAfterPicture),
        _suspendedIcon,
        tk::gap(kTrailingInset),
    }));
    _show();
}

MembersTile::~MembersTile() = default;

void MembersTile::setMember(const EventMember &member)
{
    _member = member;
    // This reuses _show, so the object name, the picture (rebuilt only when its URL differs), both
    // texts and the icon's visibility all change in place.
    _show();
}

void MembersTile::setDark(bool isDark)
{
    _isDark = isDark;
    // Only the icon is recoloured. The stored flag is what isDark() reads back.
    _suspendedIcon->setColor(suspendedIconColor(isDark));
}

QColor MembersTile::suspendedIconColor(bool isDark)
{
    return isDark ? ColorConstant::goldQuorvin() : ColorConstant::greyQuorvin();
}

void MembersTile::_show()
{
    // The object name carries the member's id, for example "membersTile-42" for id 42, so tiles of
    // different members get different names.
    setObjectName(QStringLiteral("membersTile-%1").arg(_member.id()));
    const auto &picture = _member.profilePicture();
    // The picture's original URL is passed on. A member without a picture gives std::nullopt, and
    // with it the NoPicture disc.
    _picture->setUrl(picture ? std::optional<QString>(picture->originalUrl()) : std::nullopt);
    _title->setText(_member.name() + QLatin1Char(' ') + _member.surname());
    _subtitle->setText(CustomDatetime().formatDate(_member.createdAt()));
    // A hidden widget takes no room in a Qt layout, so for a member who is not suspended the text
    // column widens to the trailing gaps.
    _suspendedIcon->setVisible(_member.isSuspended());
}

void MembersTile::_applyStyle()
{
    _title->setStyle(kit::theme(this).textTheme.titleMedium);
}

QString MembersTile::title() const
{
    return _title->text();
}

QString MembersTile::subtitle() const
{
    return _subtitle->text();
}

QWidget *MembersTile::picture() const
{
    // This returns the content inside the ring, not the ring itself: either the network image or
    // NoPicture.
    return _picture->content();
}

void MembersTile::tap()
{
    click();
}

MembersTilePlaceholder::MembersTilePlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("membersTilePlaceholder"));
    setFixedHeight(MembersTile::kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setLayout(tk::column({new CustomShimmer(new PlaceholderShape)}));
}

MembersTileShimmer::MembersTileShimmer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("membersTileShimmer"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The rows are children of this widget but are in no layout; resizeEvent places them.
    for (int i = 0; i < kRows; ++i) {
        auto *row = new QWidget(this);
        row->setLayout(membersRow(new MembersTilePlaceholder));
        _rows << row;
    }
}

QSize MembersTileShimmer::sizeHint() const
{
    // A width of 0 leaves the width to the parent. The height asks for every row: 8 × 81 = 648.
    return {0, kRows * kMembersRowHeight};
}

void MembersTileShimmer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Placed by hand, so that rows below the bottom are cut off instead of squeezing the column.
    for (int i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setGeometry(0, i * kMembersRowHeight, width(), kMembersRowHeight);
}

QLayout *membersRow(QWidget *content)
{
    return tk::column({
        content,
        tk::row({tk::gap(kDividerInset), tk::expanded(new CustomDivider), tk::gap(kDividerInset)}),
    });
}
