#pragma once

#include <tk/shell/animation.h>

#include <QColor>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace tk {
class Carousel;
}

// The page dots over a banner carousel: one round dot per banner on a translucent dark strip, the
// current one gold and the others white; a change of page fades the two dots over 200 ms.
class BannerDots : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDotSize = 11;
    static constexpr double kDotGap = 6;
    static constexpr double kPadding = 6;
    static constexpr tk::milliseconds kFade{200};

    explicit BannerDots(int count, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int current() const { return m_current; }
    void setCurrent(int index);
    // Where dot `index` is drawn, and its colour now.
    QRectF dotRect(int index) const;
    QColor dotColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    int m_previous = -1;
    double m_fade = 1; // 0 → 1 while the two dots change colour
    tk::Animation m_animation;
};

// The banner area of the event screen, a square with rounded corners. It shows one of:
// - while the event first loads, a grey shimmering placeholder;
// - the event's banners in a carousel that slides on by itself every 4 s (over 800 ms), wrapping
//   from the last to the first when there are two or more, with page dots for two or more;
// - without banners, the placeholder picture of events, covering the area;
// - nothing (no event to show).
// Showing the same banners again keeps the carousel where it is.
class EventBanner : public QWidget {
    Q_OBJECT
public:
    enum class Content { Nothing, Loading, Banners, Placeholder };

    static inline const QString kPlaceholderImage = QStringLiteral("assets/images/eventi_v02.png");
    static constexpr double kRadius = 16;
    static constexpr int kDotsTop = 12;

    explicit EventBanner(int side, QWidget *parent = nullptr);
    ~EventBanner() override;

    void showNothing();
    void showLoading();
    // The banners' picture addresses, in order; none shows the placeholder picture.
    void showBanners(const QStringList &urls);

    Content content() const { return m_content; }
    QStringList banners() const { return m_urls; }
    // The banner in view (0 when the screen opens and whenever new banners arrive).
    int currentBannerIndex() const { return m_currentBannerIndex; }
    tk::Carousel *carousel() const { return m_carousel; }
    BannerDots *dots() const { return m_dots; }

signals:
    void currentBannerIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clear();
    void raiseCorners();

    int m_side;
    Content m_content = Content::Nothing;
    QStringList m_urls;
    int m_currentBannerIndex = 0;
    QWidget *m_shimmer = nullptr;
    tk::Carousel *m_carousel = nullptr;
    BannerDots *m_dots = nullptr;
    QWidget *m_corners;
    QPixmap m_placeholder; // scaled to cover the area, made once per size
};
