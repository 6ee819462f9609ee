#pragma once

#include <QColor>
#include <QWidget>

// One solid glyph of the icon font, by code point, at `size` in `color`, centred in its box.
class IconGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr char32_t kWarning = 0xF071;
    static constexpr char32_t kCheck = 0xF00C;
    // The red of warnings and failures.
    static QColor errorRed() { return QColor(0xF4, 0x43, 0x36); }

    IconGlyph(char32_t codePoint, double size, const QColor &color, QWidget *parent = nullptr);
    char32_t codePoint() const { return m_codePoint; }
    double glyphSize() const { return m_size; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

    static void paint(QPainter &painter, const QRectF &box, char32_t codePoint, double size, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_codePoint;
    double m_size;
    QColor m_color;
};
