#pragma once

#include <tk/theme_data.h>

#include <QWidget>

#include <optional>

enum class TextOverflow { Clip, Ellipsis, Fade, Visible };

// One run of text in a style (the theme's bodyMedium when none is given), wrapped onto as many
// lines as it needs, or at most `maxLines`; what does not fit is cut as `overflow` says.
//
// Each line takes the font's line spacing. Its baseline lies low enough in it that the accents of
// capitals (Ö, É, Å, Ñ, Й) stay inside, and a line whose own glyphs reach further (the taller
// letters of a fallback font, as Arabic's) has its baseline lowered or its box grown by what they
// need, so that every glyph is drawn whole.
class CustomText : public QWidget {
    Q_OBJECT
public:
    explicit CustomText(const QString &text, Qt::Alignment textAlign = Qt::AlignLeading,
                        std::optional<tk::TextStyle> style = std::nullopt, TextOverflow overflow = TextOverflow::Clip,
                        std::optional<int> maxLines = std::nullopt, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setStyle(std::optional<tk::TextStyle> style);
    // The style in force: the caller's, or the theme's bodyMedium; an absent colour is taken from
    // the theme's bodyMedium.
    tk::TextStyle effectiveStyle() const;
    Qt::Alignment textAlign() const { return m_align; }
    std::optional<int> maxLines() const { return m_maxLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line {
        QString text;
        double width = 0;
        // Where its baseline lies below the top of its box, and the box's height.
        double baseline = 0;
        double height = 0;
    };
    QList<Line> layoutLines(double width, bool *truncated = nullptr) const;
    // The width of the widest line when nothing wraps.
    double naturalWidth() const;
    void invalidate();

    QString m_text;
    Qt::Alignment m_align;
    std::optional<tk::TextStyle> m_style;
    TextOverflow m_overflow;
    std::optional<int> m_maxLines;
    mutable int m_cachedWidth = -1;
    mutable QList<Line> m_cachedLines;
    mutable bool m_cachedTruncated = false;
    mutable double m_naturalWidth = -1;
};
