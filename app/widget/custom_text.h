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
// need, so that every glyph is drawn whole. A text with a line limit lays out only the part of
// its text that those lines can show: its cost does not grow with the text.
class CustomText : public QWidget {
    Q_OBJECT
public:
    explicit CustomText(const QString &text, Qt::Alignment textAlign = Qt::AlignLeading,
                        std::optional<tk::TextStyle> style = std::nullopt, TextOverflow overflow = TextOverflow::Clip,
                        std::optional<int> maxLines = std::nullopt, QWidget *parent = nullptr);

    // At most `width` pixels of one line of `text` in `font`, cut with an ellipsis when longer; only
    // the start of the text that such a line can show is measured.
    static QString elidedLine(const QString &text, const QFont &font, double width);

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
    // The part of the text that a layout `width` wide lays out: with a line limit, no more than
    // its lines can show.
    QString laidOutText(double width) const;
    // The width of the widest line when nothing wraps.
    double naturalWidth() const;
    void invalidate();

    QString m_text;
    Qt::Alignment m_align;
    std::optional<tk::TextStyle> m_style;
    TextOverflow m_overflow;
    std::optional<int> m_maxLines;
    // The lines of the last few widths laid out, the latest last.
    struct Layout {
        int width;
        QList<Line> lines;
        bool truncated;
    };
    mutable QList<Layout> m_layouts;
    mutable double m_naturalWidth = -1;
};
