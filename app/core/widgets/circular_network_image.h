#pragma once

#include <QImage>
#include <QStackedLayout>
#include <QWidget>

class ImageCacheStore;

// A round picture of `radius` from the network, through the store "quorvinCacheKey": a shimmering
// grey disc while it loads, the red warning glyph at radius ÷ 2 when it cannot be had, and the
// picture scaled to cover the circle and clipped to it once loaded.
class CircularCachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Loaded };

    CircularCachedNetworkImage(const QString &imageUrl, double radius, QWidget *parent = nullptr);
    // The same with another store (tests).
    CircularCachedNetworkImage(const QString &imageUrl, double radius, ImageCacheStore *store, QWidget *parent = nullptr);

    QString imageUrl() const { return m_url; }
    double radius() const { return m_radius; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }
    // The placeholder or failure widget on show (null once loaded).
    QWidget *placeholder() const { return m_placeholder; }
    QSize sizeHint() const override;

signals:
    void stateChanged(CircularCachedNetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setPlaceholder(QWidget *widget);
    void loaded(const QByteArray *bytes);

    QString m_url;
    double m_radius;
    State m_state = State::Loading;
    QImage m_image;
    QWidget *m_placeholder = nullptr;
};
