#pragma once

#include <tk/views/pressable.h>

#include <QColor>

#include <functional>

// An icon that is a control of its own: a glyph of the icon font (by code point) or a vector icon
// of "assets/svg/" (by name), at `size` in one colour, with no hover or press highlight. A click,
// Enter or Space calls the action (tk::Pressable's rules). Focused from the keyboard it shows a
// thin ring, so that the staff member sees where Tab went.
class TapIcon : public tk::Pressable {
    Q_OBJECT
public:
    TapIcon(char32_t glyph, double size, const QColor &color, std::function<void()> onTap,
            QWidget *parent = nullptr);
    TapIcon(const QString &icon, double size, const QColor &color, std::function<void()> onTap,
            QWidget *parent = nullptr);

    // Out of the Tab order, for a control the keyboard reaches otherwise (Escape closes the
    // dialog): no focus, and no room kept around the icon for the focus ring.
    void leaveTabOrder();

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    char32_t glyph() const { return m_glyph; }
    QString icon() const { return m_icon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TapIcon(char32_t glyph, const QString &icon, double size, const QColor &color, std::function<void()> onTap,
            QWidget *parent);
    void tap();

    char32_t m_glyph;
    QString m_icon;
    double m_size;
    QColor m_color;
    std::function<void()> m_onTap;
    int m_inset;
};
