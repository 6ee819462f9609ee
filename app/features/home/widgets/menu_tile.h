#pragma once

#include <tk/theme_data.h>
#include <tk/views/pressable.h>

#include "widget/spinner.h"

#include <QColor>

class CustomText;

// One entry of the side bar's menu: a glyph of the icon font centred in a 30 × 30 box and a
// label, on a tile with rounded corners. A label too long for one line takes two (and is cut with
// an ellipsis only beyond them). The highlighted entry (the page in view) draws its glyph
// in gold and has no action; any other entry is activated by a click, Enter or Space (the rules of
// tk::Pressable). The tile takes the keyboard focus with Tab and shows it with a tint.
class MenuTile : public tk::Pressable {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr int kHeight = 56;
    static constexpr int kGlyphBox = 30;
    static constexpr double kCornerRadius = 12;

    MenuTile(char32_t glyph, double glyphSize, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    char32_t glyph() const { return m_glyph; }
    double glyphSize() const { return m_glyphSize; }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The colour of a glyph that is not highlighted, and the label's style.
    void setColors(const QColor &glyph, const tk::TextStyle &label);
    // The glyph's colour as drawn now.
    QColor glyphColor() const;
    // Where the glyph's box lies in the tile.
    static QRect glyphBox(int height);

    QSize sizeHint() const override;
    // The label as laid out in the tile.
    const CustomText *label() const { return m_labelText; }

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // While loading (its action at work), the kit's spinner turns in place of the glyph.
    void loadingChanged() override;

private:
    void activate();

    char32_t m_glyph;
    double m_glyphSize;
    QString m_text;
    bool m_highlighted = false;
    QColor m_glyphColor;
    tk::TextStyle m_label;
    CustomText *m_labelText;
    Spinner m_spinner;
};
