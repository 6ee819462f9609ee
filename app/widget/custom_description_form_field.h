#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include <optional>

class QTextDocument;

// A multi-line input field of `width` bound to `controller` (a document the caller keeps, or a
// new one owned by the field when null). It is as high as its lines (wrapped lines counted, one
// line at least, and no lower than the suffix): it grows and shrinks with the text and never
// scrolls inside. It holds at most `inputFormatters` characters, counted as the reader sees them (a
// letter with its accents, an emoji with its modifiers, a line break: one each): text typed, pasted,
// dropped or set beyond the limit is cut there, and what the field held around it stays. No counter
// shows and nothing is validated here.
class CustomDescriptionFormField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultLimit = 140;

    CustomDescriptionFormField(QTextDocument *controller, const QString &hintText, double width, bool autofocus = false,
                               std::optional<int> inputFormatters = std::nullopt, bool readOnly = false,
                               QWidget *suffix = nullptr, std::optional<QSize> suffixConstraints = std::nullopt,
                               QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QTextDocument *controller() const;
    QString text() const { return m_editor->toPlainText(); }
    int maxLength() const { return m_limit; }
    static QColor borderColor();

    // The characters of `text` as counted against the limit (grapheme clusters; a surrogate pair is
    // never split), and the position just after the first `count` of them.
    static int characterCount(const QString &text);
    static int positionAfter(const QString &text, int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildDecoration();
    void enforceLimit();
    void fitHeight();

    QPlainTextEdit *m_editor;
    QWidget *m_suffix = nullptr;
    int m_limit;
    bool m_autofocus;
    bool m_focusedOnce = false;
    bool m_enforcing = false;
};
