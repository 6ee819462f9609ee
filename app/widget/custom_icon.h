#pragma once

#include <QColor>
#include <QWidget>

// The vector image "assets/svg/<icon>.svg" at size × size (25 when absent), painted wholly in
// `color`. A name without an image file draws nothing.
class CustomIcon : public QWidget {
    Q_OBJECT
public:
    explicit CustomIcon(const QString &icon, std::optional<double> size = std::nullopt, QColor color = Qt::black,
                        QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    double iconSize() const { return m_size; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setIcon(const QString &icon);
    bool hasImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    double m_size;
    QColor m_color;
};
